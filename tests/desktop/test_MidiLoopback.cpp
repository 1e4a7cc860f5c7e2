// The device service on a real MIDI system: a JACK server with the dummy
// driver, started by the fixture under a name of its own, and RtMidi ports of
// another client as the keyboard and the synthesizer at the other end.

#include "desktop/MidiDeviceService.h"
#include "desktop/RtMidiBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <RtMidi.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Clavern;
using namespace Clavern::Desktop;
using Bytes = std::vector<unsigned char>;

namespace {

class MidiLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // Every access libjack's process thread makes to its lock-free ring
        // buffers looks like a race to ThreadSanitizer; checking each one
        // makes the clients miss their cycles and the graph stalls. The
        // service's locking is covered with the fake MIDI system here; this
        // test runs in the other builds.
        GTEST_SKIP() << "JACK clients cannot keep their deadlines under ThreadSanitizer";
#endif
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        if (jackd.isEmpty()) GTEST_SKIP() << "jackd is not installed (Debian package jackd2)";
        serverName_ = QStringLiteral("clavern-test-%1").arg(QCoreApplication::applicationPid());
        // Both the server and every client of this process use this name.
        previousServer_ = qgetenv("JACK_DEFAULT_SERVER");
        qputenv("JACK_DEFAULT_SERVER", serverName_.toUtf8());
        qputenv("JACK_NO_AUDIO_RESERVATION", "1");
        logFile_.setFileTemplate(QDir::tempPath() + QStringLiteral("/clavern-jackd-XXXXXX.log"));
        if (!logFile_.open()) GTEST_SKIP() << "no temporary file for the JACK server's output";

        // The server is this process's child and ends with it.
        const QByteArray program = jackd.toLocal8Bit();
        const QByteArray name = serverName_.toUtf8();
        const int logFd = logFile_.handle();
        server_ = fork();
        if (server_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive a test that crashed
            dup2(logFd, STDOUT_FILENO);
            dup2(logFd, STDERR_FILENO);
            execl(program.constData(), program.constData(), "--no-realtime", "--name", name.constData(), "-d",
                  "dummy", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (server_ < 0) GTEST_SKIP() << "could not start jackd: " << std::strerror(errno);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!RtMidiBackend::JackServerRunning()) {
            int status = 0;
            const bool exited = waitpid(server_, &status, WNOHANG) == server_;
            if (exited) server_ = -1;
            if (exited || std::chrono::steady_clock::now() > deadline)
                GTEST_SKIP() << "the JACK server could not start: " << ServerOutput();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(server_, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(server_, SIGKILL);
                    waitpid(server_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            server_ = -1;
        }
        if (previousServer_.isNull())
            qunsetenv("JACK_DEFAULT_SERVER");
        else
            qputenv("JACK_DEFAULT_SERVER", previousServer_);
    }

    std::string ServerOutput() {
        QFile log(logFile_.fileName());
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }

    static std::unique_ptr<MidiDeviceService> JackService() {
        return std::make_unique<MidiDeviceService>(
            [] { return std::make_unique<RtMidiBackend>(RtMidiBackend::Api::Jack); }, SystemClock::Shared());
    }

    // The next message at a port, or nothing after a few seconds.
    static Bytes NextMessage(RtMidiIn& port) {
        Bytes message;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            port.getMessage(&message);
            if (!message.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return message;
    }

    QString serverName_;
    QByteArray previousServer_;
    QTemporaryFile logFile_;
    pid_t server_ = -1;
};

TEST_F(MidiLoopbackTest, NotesArriveFromAKeyboardAndGoOutToASynthesizer) {
    RtMidiOut keyboard(RtMidi::UNIX_JACK, "Peer");
    keyboard.openVirtualPort("Keys");
    RtMidiIn synthesizer(RtMidi::UNIX_JACK, "PeerSynth");
    synthesizer.openVirtualPort("Sink");

    auto service = JackService();
    service->SetInputDeviceName("Peer:Keys");
    service->SetOutputDeviceName("PeerSynth:Sink");
    service->Start();
    ASSERT_TRUE(service->IsStarted());
    const QStringList sources = service->GetSourceNames();
    const QStringList destinations = service->GetDestinationNames();
    EXPECT_TRUE(sources.contains("Peer:Keys")) << sources.join(", ").toStdString();
    EXPECT_TRUE(destinations.contains("PeerSynth:Sink")) << destinations.join(", ").toStdString();
    for (const QString& name : sources + destinations)
        EXPECT_FALSE(RtMidiBackend::IsOwnPort(name)) << name.toStdString();

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<MidiEvent> events;
    std::thread::id inputThread;
    auto subscription = service->MessageReceived.Subscribe([&](const MidiMessageEventArgs& e) {
        std::lock_guard lock(mutex);
        events.push_back(e.Event());
        inputThread = std::this_thread::get_id();
        arrived.notify_all();
    });

    // In: a note from the keyboard, a clock tick before it.
    const unsigned char clock[] = {0xF8};
    const unsigned char note[] = {0x90, 60, 100};
    keyboard.sendMessage(clock, sizeof clock);
    keyboard.sendMessage(note, sizeof note);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !events.empty(); }))
            << "no note arrived from Peer:Keys; JACK server said:\n" << ServerOutput();
        EXPECT_EQ(events, std::vector<MidiEvent>{MidiEvent(0x90, 60, 100)});
        EXPECT_NE(inputThread, std::this_thread::get_id());
    }

    // Out: in output mode notes reach the synthesizer.
    service->SetOutputMode(true);
    service->NoteOn(62, 90);
    EXPECT_EQ(NextMessage(synthesizer), (Bytes{0x90, 62, 90}));
    service->NoteOff(62);
    EXPECT_EQ(NextMessage(synthesizer), (Bytes{0x80, 62, 0}));

    service.reset(); // closes its ports while the server still runs
}

} // namespace
