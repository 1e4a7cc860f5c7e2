// The MIDI device service against a fake MIDI system: input decoding and
// logging, output gating, device selection by name, reconnection after device
// changes, and the locking round ports that the input thread uses.

#include "desktop/MidiDeviceService.h"
#include "desktop/RtMidiBackend.h"
#include "utilities/Clock.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Clavern;
using namespace Clavern::Desktop;
using Bytes = std::vector<std::uint8_t>;

// Counts the heap allocations (Qt's included) a thread makes while it asks
// for them to be counted. The sanitizers bring their own malloc; there the
// count is not taken.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CLAVERN_COUNTS_ALLOCATIONS 0
#else
#define CLAVERN_COUNTS_ALLOCATIONS 1
namespace {
// Both counters are thread_local, so allocations made on other threads, such as the poller's,
// never reach the counter of the thread that set the flag.
thread_local bool countAllocations = false;
thread_local int allocations = 0;
} // namespace
extern "C" void* __libc_malloc(std::size_t size);
// Replaces malloc for the whole test binary. A call counts only while this thread's flag is set,
// and it always forwards to glibc's own allocator, so nothing else about allocation changes.
extern "C" void* malloc(std::size_t size) {
    if (countAllocations) ++allocations;
    return __libc_malloc(size);
}
#endif

namespace {

// The world of MIDI ports the fake backends see; outlives every backend that
// a Start creates.
struct FakeWorld {
    // Mutable so that the const readers Sent and Rebuilds can lock it. It guards every field
    // except the two atomics.
    mutable std::mutex mutex;
    QStringList sources;
    QStringList destinations;
    // Makes the fixture's backend factory throw, standing in for a machine with no MIDI system.
    bool failCreate = false;
    // Counts the backends the factory made. A Start that is refused leaves it unchanged.
    int created = 0;
    int rebuilds = 0; // Reconnects seen (each closes the input once)
    // -1 means no port of that kind is open.
    int inputIndex = -1;
    int outputIndex = -1;
    QString outputName;
    std::vector<std::pair<QString, Bytes>> sent;
    // The open input's callback. It is cleared on close or replug, so Deliver then drops messages
    // as a dead port would.
    IMidiBackend::InputHandler handler;
    // Raised and lowered by test subscribers around their own work, not by Deliver.
    // FakeBackend::CloseInput reads it to set closedWhileHandlerRan.
    std::atomic<int> handlersRunning{0};
    std::atomic<bool> closedWhileHandlerRan{false};

    // Delivers a message as a MIDI input thread would.
    void Deliver(const Bytes& bytes) {
        // Takes a copy of the handler under the lock and counts the delivery in progress. It then
        // runs the handler with the lock released. With no handler the message is dropped.
        IMidiBackend::InputHandler h;
        {
            std::lock_guard lock(mutex);
            h = handler;
            if (!h) return;
            ++delivering;
        }
        // Runs without the world lock because the service's handler may call Send, which takes
        // this same mutex. Holding it here would deadlock.
        h(bytes.data(), bytes.size());
        {
            std::lock_guard lock(mutex);
            --delivering;
        }
        // Wakes a CloseInput that is waiting for the in-flight count to reach zero.
        delivered.notify_all();
    }
    // Closing the input waits for a delivery in progress, as RtMidi's ALSA
    // close joins its input thread (no lock is held meanwhile).
    void CloseInput() {
        // Clears the handler first, so that Deliver calls starting after this return early. The
        // condition wait then releases the mutex, which lets a running Deliver take it to
        // decrement delivering.
        std::unique_lock lock(mutex);
        ++rebuilds;
        inputIndex = -1;
        handler = nullptr;
        delivered.wait(lock, [this] { return delivering == 0; });
    }
    std::condition_variable delivered;
    // Number of Deliver calls between taking the handler and finishing it. Guarded by mutex.
    int delivering = 0;
    std::vector<std::pair<QString, Bytes>> Sent() const {
        std::lock_guard lock(mutex);
        return sent;
    }
    void SetSources(QStringList names) {
        std::lock_guard lock(mutex);
        sources = std::move(names);
    }
    int Rebuilds() const {
        std::lock_guard lock(mutex);
        return rebuilds;
    }
    // The device comes back under a new address; a connection to its old
    // port is gone, as ALSA drops it.
    void Replug(const QString& name) {
        // Bumps the plug count, which changes PortIdentities while Sources stays the same.
        std::lock_guard lock(mutex);
        ++plugs[name];
        // If the open input was this device, its handler is dropped, so messages are lost until
        // the service reconnects.
        if (inputIndex >= 0 && sources[inputIndex] == name) {
            inputIndex = -1;
            handler = nullptr;
        }
    }
    // Replug count per source name. The operator[] in PortIdentities inserts zero for names never
    // replugged.
    std::map<QString, int> plugs;
};

// Every method locks the shared world, so the several backends made by successive Starts all see
// one port list.
class FakeBackend final : public IMidiBackend {
public:
    explicit FakeBackend(FakeWorld& world) : world_(world) {}
    QStringList Sources() override {
        std::lock_guard lock(world_.mutex);
        return world_.sources;
    }
    QStringList Destinations() override {
        std::lock_guard lock(world_.mutex);
        return world_.destinations;
    }
    QStringList PortIdentities() override {
        std::lock_guard lock(world_.mutex);
        QStringList ids;
        // Tags each source with its plug count, for example "Keys:Keys MIDI 1 #0", which becomes
        // "#1" after one Replug. The list then differs even when Sources does not, and the replug
        // test relies on that to see a change.
        for (const QString& name : world_.sources) ids.append(name + " #" + QString::number(world_.plugs[name]));
        return ids + world_.destinations;
    }
    bool OpenInput(int index, const QString& name, InputHandler handler) override {
        std::lock_guard lock(world_.mutex);
        // Succeeds only when index and name still agree with the current list, so an index taken
        // from an older listing fails.
        if (index < 0 || index >= world_.sources.size() || world_.sources[index] != name) return false;
        world_.inputIndex = index;
        world_.handler = std::move(handler);
        return true;
    }
    void CloseInput() override {
        // Checked before the world's CloseInput starts waiting, so the fake's own wait for
        // deliveries cannot hide a close that came while a subscriber was still inside its
        // handler.
        if (world_.handlersRunning.load() > 0) world_.closedWhileHandlerRan = true;
        world_.CloseInput();
    }
    bool OpenOutput(int index, const QString& name) override {
        std::lock_guard lock(world_.mutex);
        if (index < 0 || index >= world_.destinations.size() || world_.destinations[index] != name)
            return false;
        world_.outputIndex = index;
        world_.outputName = name;
        return true;
    }
    void CloseOutput() override {
        std::lock_guard lock(world_.mutex);
        world_.outputIndex = -1;
        world_.outputName.clear();
    }
    // Records every send with whatever output name is open, even an empty one. The gating under
    // test is the service's.
    void Send(const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(world_.mutex);
        world_.sent.emplace_back(world_.outputName, Bytes(data, data + size));
    }

private:
    FakeWorld& world_;
};

// Captures the lines of the MIDI log category.
class LogCapture {
public:
    // Lines and mutex are statics because a Qt message handler is a plain function pointer with no
    // context. The constructor clears earlier lines and turns on the debug level of the MIDI
    // category.
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("clavern.midi.debug=true"));
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        // Puts the previous handler back and clears the filter rules again.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns the lines of one severity in the order they arrived. It locks the same mutex as
    // Handle, so it may run while another thread logs.
    QStringList Lines(QtMsgType type) const {
        std::lock_guard lock(mutex());
        QStringList out;
        for (const auto& [t, text] : lines())
            if (t == type) out.append(text);
        return out;
    }

private:
    // Keeps only the MIDI category. Messages are not passed to the previous handler, so while a
    // capture exists no category reaches the console.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) != QLatin1String("clavern.midi")) return;
        std::lock_guard lock(mutex());
        lines().emplace_back(type, text);
    }
    // Function-local statics, initialised once on first use, which C++ makes thread-safe.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::pair<QtMsgType, QString>>& lines() {
        static std::vector<std::pair<QtMsgType, QString>> l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

class MidiDeviceServiceTest : public ::testing::Test {
protected:
    MidiDeviceServiceTest() {
        // Two sources and two destinations. "Keys:Keys MIDI 1" sits at source index 1 and
        // "Synth:Synth In" at destination index 1.
        world.sources = {"Midi Through:Midi Through Port-0", "Keys:Keys MIDI 1"};
        world.destinations = {"Midi Through:Midi Through Port-0", "Synth:Synth In"};
        // The factory locks the world before reading failCreate. The manual clock is shared, so
        // the tests decide when the poller runs.
        service = std::make_unique<MidiDeviceService>(
            [this]() -> std::unique_ptr<IMidiBackend> {
                std::lock_guard lock(world.mutex);
                if (world.failCreate) throw std::runtime_error("no MIDI system (test)");
                ++world.created;
                return std::make_unique<FakeBackend>(world);
            },
            clock);
    }

    // One poll of the device lists, done once the poller waits for the next.
    void Poll() {
        // Advancing one interval wakes the poller. The wait returns once it has registered its
        // next deadline, which shows that round has finished. A failed wait ends only Poll, not
        // the test, though gtest records the failure.
        clock->Advance(MidiDeviceService::PollInterval);
        ASSERT_TRUE(clock->WaitForDeadline(clock->Now() + MidiDeviceService::PollInterval));
    }

    // Events received, by status byte, value and the thread they came on.
    std::vector<MidiEvent> Received(const Bytes& bytes) {
        // The subscription lives only for this call. Deliver runs the handler on the calling
        // thread, so every event is in by the time it returns.
        std::vector<MidiEvent> events;
        auto subscription = service->MessageReceived.Subscribe(
            [&](const MidiMessageEventArgs& e) { events.push_back(e.Event()); });
        world.Deliver(bytes);
        return events;
    }

    FakeWorld world;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Declared last, so it is destroyed before the world and the clock that its backends and
    // poller use.
    std::unique_ptr<MidiDeviceService> service;
};

TEST_F(MidiDeviceServiceTest, OneNoteGivesOnePacketLineOneEventLineAndOneEvent) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    ASSERT_TRUE(service->IsStarted());
    // The capture starts after Start, so only this delivery's lines count.
    LogCapture log;
    // In MIDI terms this is a note-on with status 0x90, note 0x3C and velocity 0x64. It should
    // give one packet line with the bytes in spaced upper-case hex, and one event line.
    std::vector<MidiEvent> events = Received({0x90, 0x3C, 0x64});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], MidiEvent(0x90, 0x3C, 0x64));
    const QStringList lines = log.Lines(QtDebugMsg);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("90 3C 64")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("90")) << lines[1].toStdString();
    EXPECT_TRUE(log.Lines(QtWarningMsg).isEmpty());
}

// With debug logging off (as users run) the input thread formats nothing: a
// packet of ten notes costs a few allocations, not a few per byte.
TEST_F(MidiDeviceServiceTest, InputFormatsItsLogLinesOnlyWhenDebugLoggingIsOn) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
#if CLAVERN_COUNTS_ALLOCATIONS
    // One status byte, then ten note and velocity pairs sent by running status: 21 bytes in all.
    // No LogCapture exists, so debug logging is off.
    Bytes packet{0x90};
    for (std::uint8_t note = 60; note < 70; ++note) packet.insert(packet.end(), {note, 0x40});
    world.Deliver(packet); // the first delivery may set up what later ones reuse
    // Set on this thread only. Deliver runs the service's decoding here, so that decoding is
    // counted.
    countAllocations = true;
    world.Deliver(packet);
    countAllocations = false;
    EXPECT_LT(allocations, 8) << "allocations for " << packet.size() << " bytes";
#else
    GTEST_SKIP() << "the sanitizer's allocator is not counted";
#endif
}

struct DecodeCase {
    const char* name;
    Bytes bytes;
    std::vector<MidiEvent> events;
    // The number of warning lines the packet should produce.
    int problems;
};

TEST_F(MidiDeviceServiceTest, SystemBytesAreSkippedWithoutLosingTheNotesAroundThem) {
    // System bytes are skipped without breaking a message around them. A real-time byte inside a
    // note lets the note complete. A program change has one data byte and is padded with zero. A
    // truncated message warns once, and data bytes with no status warn once each.
    const std::vector<DecodeCase> cases = {
        {"timing clock", {0xF8}, {}, 0},
        {"active sensing", {0xFE}, {}, 0},
        {"SysEx", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {}, 0},
        {"SysEx then note", {0xF0, 0x43, 0x10, 0xF7, 0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}, 0},
        {"clock then note", {0xF8, 0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}, 0},
        {"clock inside a note", {0x90, 0x3C, 0xF8, 0x64}, {{0x90, 0x3C, 0x64}}, 0},
        {"song position then note", {0xF2, 0x10, 0x20, 0x80, 0x3C, 0x00}, {{0x80, 0x3C, 0x00}}, 0},
        {"two messages", {0x90, 0x3C, 0x64, 0xB0, 0x40, 0x7F}, {{0x90, 0x3C, 0x64}, {0xB0, 0x40, 0x7F}}, 0},
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x00}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x00}}, 0},
        {"program change", {0xC0, 0x05}, {{0xC0, 0x05, 0x00}}, 0},
        {"cut short", {0x90, 0x3C}, {}, 1},
        {"cut short by the next note", {0x90, 0x3C, 0x91, 0x40, 0x50}, {{0x91, 0x40, 0x50}}, 1},
        {"data without status", {0x3C, 0x64}, {}, 2},
        {"empty", {}, {}, 0},
    };
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    for (const DecodeCase& c : cases) {
        // A fresh capture per case keeps the counts separate. Its destructor runs at the end of
        // each iteration.
        LogCapture log;
        EXPECT_EQ(Received(c.bytes), c.events) << c.name;
        EXPECT_EQ(log.Lines(QtWarningMsg).size(), c.problems) << c.name;
        // A packet line and one line per event, or nothing at all.
        const qsizetype expectedLines = c.events.empty() ? 0 : qsizetype(c.events.size()) + 1;
        EXPECT_EQ(log.Lines(QtDebugMsg).size(), expectedLines) << c.name;
    }
}

TEST_F(MidiDeviceServiceTest, OutputModeSilencesInputAtOnce) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    LogCapture log;
    // Input is dropped before decoding and logging, so no debug lines appear. Clearing the mode
    // restores delivery at once.
    service->SetOutputMode(true);
    EXPECT_TRUE(Received({0x90, 0x3C, 0x64}).empty());
    EXPECT_TRUE(log.Lines(QtDebugMsg).isEmpty());
    service->SetOutputMode(false);
    EXPECT_EQ(Received({0x90, 0x3C, 0x64}).size(), 1u);
}

TEST_F(MidiDeviceServiceTest, SendingIsGatedByOutputModeAndASelectedDestination) {
    // No output name is set, so Start opens no destination and NoteOn sends nothing even in output
    // mode.
    service->Start(); // no output device chosen
    service->SetOutputMode(true);
    service->NoteOn(60, 100);
    EXPECT_TRUE(world.Sent().empty()) << "no destination";

    service->SetOutputDeviceName("Synth:Synth In");
    // A newly chosen name takes effect only through Start, which opens that destination.
    service->Start();
    service->SetOutputMode(false);
    service->NoteOn(60, 100);
    EXPECT_TRUE(world.Sent().empty()) << "not in output mode";

    service->SetOutputMode(true);
    service->NoteOn(60, 100);
    service->NoteOff(60);
    // 200 is above 127, so it is rejected and only the note-on and note-off are recorded.
    service->NoteOn(200, 100); // not a note: would read as a status byte on the wire
    const auto sent = world.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(QString("Synth:Synth In"), Bytes{0x90, 60, 100}));
    // NoteOff goes out as status 0x80 with velocity zero.
    EXPECT_EQ(sent[1], std::make_pair(QString("Synth:Synth In"), Bytes{0x80, 60, 0}));
}

TEST_F(MidiDeviceServiceTest, NamesMatchTheFirstPortOfThatName) {
    world.sources = {"Other:Port", "Keys:Keys MIDI 1", "Keys:Keys MIDI 1"};
    world.destinations = {"Synth:Synth In", "Other:Port", "Synth:Synth In"};
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->SetOutputDeviceName("Synth:Synth In");
    service->Start();
    // Source index 1 is the first keyboard and destination index 0 the first synth. The later
    // duplicates are ignored.
    EXPECT_EQ(world.inputIndex, 1);
    EXPECT_EQ(world.outputIndex, 0);
    // The lists come back unchanged, duplicates included.
    EXPECT_EQ(service->GetSourceNames(), world.sources);
    EXPECT_EQ(service->GetDestinationNames(), world.destinations);
}

TEST_F(MidiDeviceServiceTest, AnUnknownNameKeepsTheDestinationAndAnEmptyNameDeselectsIt) {
    service->SetOutputDeviceName("Synth:Synth In");
    service->SetOutputMode(true);
    service->Start();
    // An unknown name leaves the earlier destination open and selected, so the next NoteOn still
    // sends.
    service->SetOutputDeviceName("Gone:Gone");
    service->Start();
    EXPECT_EQ(service->SelectedDestination(), "Synth:Synth In");
    service->NoteOn(60, 100);
    EXPECT_EQ(world.Sent().size(), 1u);

    // A null, an empty and a blank name all deselect the output.
    for (const QString& none : {QString(), QString(""), QString("  ")}) {
        service->SetOutputDeviceName("Synth:Synth In");
        service->Start();
        service->SetOutputDeviceName(none);
        service->Start();
        EXPECT_TRUE(service->SelectedDestination().isEmpty());
    }
    service->NoteOn(61, 100);
    EXPECT_EQ(world.Sent().size(), 1u) << "choosing no output device stops output";
}

TEST_F(MidiDeviceServiceTest, WithoutAMidiSystemStartWarnsOnceAndNothingElseHappens) {
    // The factory throws. Start must catch it, warn exactly once and stay unstarted, and every
    // later call must do nothing.
    world.failCreate = true;
    LogCapture log;
    EXPECT_NO_THROW(service->Start());
    EXPECT_EQ(log.Lines(QtWarningMsg).size(), 1);
    EXPECT_FALSE(service->IsStarted());
    EXPECT_TRUE(service->GetSourceNames().isEmpty());
    EXPECT_TRUE(service->GetDestinationNames().isEmpty());
    service->SetOutputMode(true);
    EXPECT_NO_THROW(service->NoteOn(60, 100));
    EXPECT_TRUE(world.Sent().empty());
}

TEST_F(MidiDeviceServiceTest, EachDeviceChangeRaisesDevicesChangedAndReconnects) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    std::atomic<int> changes{0};
    auto subscription = service->DevicesChanged.Subscribe([&] { ++changes; });
    service->Start();
    // Start counts as the first rebuild, because it closes the input once.
    ASSERT_EQ(world.Rebuilds(), 1);
    // Waits until the poller is blocked on the clock, so that Poll's advance reaches it.
    ASSERT_TRUE(clock->WaitForWaiters(1));

    // The keyboard is unplugged, then plugged in again.
    world.SetSources({"Midi Through:Midi Through Port-0"});
    Poll();
    EXPECT_EQ(world.inputIndex, -1);
    world.SetSources({"Midi Through:Midi Through Port-0", "Keys:Keys MIDI 1"});
    Poll();
    EXPECT_EQ(changes.load(), 2);
    // One initial rebuild plus one for each of the two changes.
    EXPECT_EQ(world.Rebuilds(), 3);
    EXPECT_EQ(world.inputIndex, 1) << "the keyboard is connected again by name";
    EXPECT_EQ(Received({0x90, 0x3C, 0x64}).size(), 1u);

    // No change: no event, no rebuild.
    Poll();
    EXPECT_EQ(changes.load(), 2);
    EXPECT_EQ(world.Rebuilds(), 3);

    // Unplugged and plugged in again between two polls: the same names, but
    // the MIDI system has dropped the connection to the old port.
    world.Replug("Keys:Keys MIDI 1");
    EXPECT_TRUE(Received({0x90, 0x3C, 0x64}).empty());
    Poll();
    EXPECT_EQ(changes.load(), 3);
    EXPECT_EQ(world.inputIndex, 1);
    EXPECT_EQ(Received({0x90, 0x3C, 0x64}).size(), 1u);
}

TEST_F(MidiDeviceServiceTest, AFailingHandlerIsLoggedAndTheInputThreadGoesOn) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    int calls = 0;
    auto subscription = service->MessageReceived.Subscribe([&](const MidiMessageEventArgs&) {
        ++calls;
        throw std::runtime_error("handler broke");
    });
    LogCapture log;
    // The delivery runs on its own thread, like an input thread. Each of the two messages reaches
    // the throwing subscriber, and each exception is caught and logged, so the second message
    // still arrives.
    std::thread input([&] { world.Deliver({0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}); });
    input.join();
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(log.Lines(QtWarningMsg).size(), 2);
    EXPECT_TRUE(log.Lines(QtWarningMsg)[0].contains("handler broke"));
}

TEST_F(MidiDeviceServiceTest, StartFromAnInputHandlerIsRefusedInsteadOfDeadlocking) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    // Start on the input thread would close the input. Closing waits for the delivery in progress,
    // which is the one calling Start, so the call is refused with one warning and no new backend
    // is made.
    auto subscription = service->MessageReceived.Subscribe([&](const MidiMessageEventArgs&) { service->Start(); });
    LogCapture log;
    world.Deliver({0x90, 0x3C, 0x64});
    EXPECT_EQ(world.created, 1);
    EXPECT_EQ(log.Lines(QtWarningMsg).size(), 1);
}

TEST_F(MidiDeviceServiceTest, PortsAreClosedOnlyAfterARunningInputCallFinished) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->Start();
    std::atomic<bool> entered{false};
    auto subscription = service->MessageReceived.Subscribe([&](const MidiMessageEventArgs&) {
        ++world.handlersRunning;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        --world.handlersRunning;
    });
    std::thread input([&] { world.Deliver({0x90, 0x3C, 0x64}); });
    while (!entered) std::this_thread::yield();
    // The test passes only if the close of the old input comes after the handler has lowered
    // handlersRunning, that is, after its 100 ms sleep has ended.
    service->Start(); // closes the input port of the old client
    input.join();
    EXPECT_FALSE(world.closedWhileHandlerRan.load());
}

// Input, sends, restarts and device polls from four threads at once; run
// under ThreadSanitizer this shows the locking.
TEST_F(MidiDeviceServiceTest, InputSendsRestartsAndPollsDoNotRace) {
    service->SetInputDeviceName("Keys:Keys MIDI 1");
    service->SetOutputDeviceName("Synth:Synth In");
    service->Start();
    auto subscription = service->MessageReceived.Subscribe([&](const MidiMessageEventArgs& e) {
        ++world.handlersRunning;
        service->NoteOff(e.Event().Msb()); // a handler may send
        --world.handlersRunning;
    });
    std::atomic<bool> stop{false};
    std::thread input([&] {
        while (!stop) world.Deliver({0x90, 0x3C, 0x64});
    });
    std::thread player([&] {
        while (!stop) {
            // Flips output mode on every round, so sends race with its changes.
            service->SetOutputMode(!service->OutputMode());
            service->NoteOn(60, 64);
        }
    });
    std::thread devices([&] {
        for (int i = 0; !stop; ++i) {
            // Alternates between one and two sources, so every poll sees a change. "Keys:Keys MIDI
            // 1" stays at index 0 in both lists.
            world.SetSources(i % 2 ? QStringList{"Keys:Keys MIDI 1"} : QStringList{"Keys:Keys MIDI 1", "X:Y"});
            clock->Advance(MidiDeviceService::PollInterval);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 50; ++i) {
        // Alternates between the keyboard and no input. The last round, i = 49, chooses the
        // keyboard.
        service->SetInputDeviceName(i % 2 ? "Keys:Keys MIDI 1" : "");
        service->Start();
        (void)service->GetSourceNames();
    }
    stop = true;
    input.join();
    player.join();
    devices.join();
    Poll(); // the poller has seen the last device list

    // What every interleaving leaves: the last choices connected, no port
    // closed under a running handler, and only whole notes sent, all to the
    // chosen destination.
    EXPECT_FALSE(world.closedWhileHandlerRan.load());
    ASSERT_GE(world.inputIndex, 0);
    EXPECT_EQ(world.sources[world.inputIndex], "Keys:Keys MIDI 1");
    EXPECT_EQ(world.outputName, "Synth:Synth In");
    // With output mode off, the handler's NoteOff sends nothing, and the check delivery gives
    // exactly one event.
    service->SetOutputMode(false);
    EXPECT_EQ(Received({0x90, 0x3C, 0x64}).size(), 1u);
    for (const auto& [destination, bytes] : world.Sent()) {
        EXPECT_EQ(destination, "Synth:Synth In");
        // Only the player's whole note-on or the handler's note-off for note 0x3C, which is 60,
        // may appear. Torn or mixed bytes would fail here.
        EXPECT_TRUE(bytes == (Bytes{0x90, 60, 64}) || bytes == (Bytes{0x80, 0x3C, 0}))
            << ::testing::PrintToString(bytes);
    }
    service.reset();
}

struct NameCase {
    const char* raw;
    RtMidiBackend::Api api;
    const char* stable;
    bool own;
};

TEST(RtMidiBackendNames, AreStableAndLeaveOutOurOwnPorts) {
    using Api = RtMidiBackend::Api;
    const std::vector<NameCase> cases = {
        {"Midi Through:Midi Through Port-0 14:0", Api::Alsa, "Midi Through:Midi Through Port-0", false},
        {"USB Keys:USB Keys MIDI 1 24:0", Api::Alsa, "USB Keys:USB Keys MIDI 1", false},
        {"USB Keys:USB Keys MIDI 1 28:0", Api::Alsa, "USB Keys:USB Keys MIDI 1", false},
        {"Clavern:Clavern Input 129:0", Api::Alsa, "Clavern:Clavern Input", true},
        {"Clavern:Clavern Output 130:0", Api::Alsa, "Clavern:Clavern Output", true},
        {"Clavern:Other 130:0", Api::Alsa, "Clavern:Other", false},
        {"Peer:Keys", Api::Jack, "Peer:Keys", false},
        {"Peer:Port 1:2", Api::Jack, "Peer:Port 1:2", false},
        {"Clavern-01:Clavern Output", Api::Jack, "Clavern-01:Clavern Output", true},
        {"Clavernish:Clavern Output", Api::Jack, "Clavernish:Clavern Output", false},
    };
    for (const NameCase& c : cases) {
        // ALSA names lose their trailing client:port address, so the keyboard at 24:0 and at 28:0
        // gets one stable name. JACK names are kept whole, even when they contain colons.
        const QString stable = RtMidiBackend::StableName(c.raw, c.api);
        EXPECT_EQ(stable, QString(c.stable)) << c.raw;
        // Only the program's own Input and Output ports count as its own: an ALSA client of that
        // exact name, or a JACK client with a suffix after a dash. "Clavernish" and
        // "Clavern:Other" do not.
        EXPECT_EQ(RtMidiBackend::IsOwnPort(stable), c.own) << c.raw;
    }
}

// On whatever machine this runs: the real MIDI system either starts or the
// service stays quietly not started; it never throws.
TEST(MidiDeviceServiceOnThisMachine, StartsOrWarnsOnce) {
    LogCapture log;
    // Default construction uses the real MIDI system, so either outcome is accepted. When Start
    // fails there must be exactly one warning and empty device lists.
    MidiDeviceService service;
    EXPECT_NO_THROW(service.Start());
    if (!service.IsStarted()) {
        EXPECT_EQ(log.Lines(QtWarningMsg).size(), 1);
        EXPECT_TRUE(service.GetSourceNames().isEmpty());
        EXPECT_TRUE(service.GetDestinationNames().isEmpty());
    }
}

} // namespace
