// Two real application processes over a temporary home: the first opens the
// file on its command line, a second launch hands its file to the first and
// ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Owns one child process with stdout and stderr merged into a single channel, so every line the
// application logs is appended to output, where a test can wait for it and print it all when an
// assertion fails.
class Launch {
public:
    explicit Launch(const QProcessEnvironment& env) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The slot captures this, so the Launch must outlive the process's signals; the destructor
        // below ends the process before the members go.
        QObject::connect(&process, &QProcess::readyRead, [this] { output += process.readAll(); });
    }
    // A child still running when the test ends is killed and given up to ten seconds to exit, so
    // an early failed assertion does not leave it behind.
    ~Launch() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // qWaitFor spins the event loop, and only that delivers readyRead and grows output; a plain
    // sleep would never see new text. Gives up after ms, by default 60 s.
    bool WaitForOutput(const QString& text, int ms = 60000) {
        return QTest::qWaitFor([&] { return output.contains(text.toUtf8()); }, ms);
    }
    QProcess process;
    QByteArray output;
};

// Makes the parent folders first; a failed open is a fatal assertion that returns only from Write,
// so the test itself goes on.
void Write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Gives an empty array for a file that cannot be opened, so a missing import just compares unequal
// to the expected content.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SecondLaunch, HandsItsFilesToTheRunningInstanceAndEnds) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("run")));
    // XDG runtime folders are expected to be accessible only by their owner.
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three XDG folders point into the temporary home, so every launch shares one runtime
    // folder, data folder and settings, apart from the user's.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    // Turns on info output for the application's category, where the startup line and the
    // handed-over file lines the test waits for are written.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("clavern.app.info=true"));
    const QString imported = root.filePath(QStringLiteral("data/Clavern/Clavern/ImportedSongs"));

    Write(root.filePath(QStringLiteral("in/first.mid")), "first");
    Write(root.filePath(QStringLiteral("in/second.mid")), "second");

    Launch first(env);
    first.process.start(QStringLiteral(CLAVERN_APP), {root.filePath(QStringLiteral("in/first.mid"))});
    ASSERT_TRUE(first.WaitForOutput(QStringLiteral("Clavern started"))) << first.output.constData();
    EXPECT_EQ(Read(QDir(imported).filePath(QStringLiteral("first.mid"))), "first");

    // A relative path means the second launch's own folder.
    Launch second(env);
    // The second launch gets only the relative name, so it resolves against this folder rather
    // than the test's.
    second.process.setWorkingDirectory(root.filePath(QStringLiteral("in")));
    second.process.start(QStringLiteral(CLAVERN_APP), {QStringLiteral("second.mid")});
    // The second launch must end by itself once it has handed over its file.
    ASSERT_TRUE(second.process.waitForFinished(60000)) << second.output.constData();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0) << second.output.constData();
    // The first instance has imported the file before the second one ended.
    EXPECT_EQ(Read(QDir(imported).filePath(QStringLiteral("second.mid"))), "second");
    // canonicalFilePath is empty when the copy does not exist, so the wait below then fails as
    // well.
    const QString copy = QFileInfo(QDir(imported).filePath(QStringLiteral("second.mid"))).canonicalFilePath();
    EXPECT_TRUE(first.WaitForOutput(QStringLiteral("opening handed-over file \"%1\"").arg(copy)))
        << first.output.constData();

    // A missing file handed over: the running instance alerts and goes on.
    Launch third(env);
    // gone.mid is never written, so this hands over a missing file.
    third.process.start(QStringLiteral(CLAVERN_APP), {root.filePath(QStringLiteral("in/gone.mid"))});
    ASSERT_TRUE(third.process.waitForFinished(60000));
    EXPECT_EQ(third.process.exitCode(), 0);
    EXPECT_TRUE(first.WaitForOutput(QStringLiteral("Import failed"))) << first.output.constData();
    // Still running after the failed import, not stopped by it.
    EXPECT_EQ(first.process.state(), QProcess::Running);
}
