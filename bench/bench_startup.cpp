// Time from starting the application's process to its first frame on screen
// (the window with the main page over the scene), as a user feels it: a fresh
// process each time, timed from the spawn to the line the window logs when
// its first frame is swapped. The reference, in the same run, is this program
// started as a bare Qt Quick window that logs the same moment.
//
// Run under an X server (xvfb-run -a -s "-screen 0 1280x800x24"); as root,
// with QTWEBENGINE_DISABLE_SANDBOX=1 (the score view's QtWebEngine does not
// start as root with its sandbox).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* FirstFrameLine = "first frame shown";

// Starts the program and returns the milliseconds until it logs its first
// frame; -1 when it never does.
double TimeToFirstFrame(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    double ms = -1;
    while (process.waitForReadyRead(10000)) {
        output += process.readAll();
        if (output.contains(FirstFrameLine)) {
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    if (ms < 0) std::fprintf(stderr, "no first frame from %s:\n%s\n", qPrintable(program), output.constData());
    return ms;
}

void Measure(benchmark::State& state, const QString& program, const QStringList& arguments) {
    for (auto _ : state) {
        const double ms = TimeToFirstFrame(program, arguments);
        if (ms < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_ClavernFirstFrame(benchmark::State& state) { Measure(state, QStringLiteral(CLAVERN_APP), {}); }
BENCHMARK(BM_ClavernFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReferenceEmptyQuickWindow(benchmark::State& state) {
    Measure(state, QCoreApplication::applicationFilePath(), {QStringLiteral("--reference-window")});
}
BENCHMARK(BM_ReferenceEmptyQuickWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int ReferenceWindow(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(Qt::black);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [] {
        std::fprintf(stderr, "%s\n", FirstFrameLine);
        std::fflush(stderr);
    });
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--reference-window") == 0) return ReferenceWindow(argc, argv);
    QGuiApplication app(argc, argv);  // for the application path; no window here
    // The started programs keep their data, settings and instance socket in
    // a folder of their own, not the user's; every start after the first
    // finds the data the first one wrote, as a user's later starts do.
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toUtf8());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
