// Start-up of the song library with 1,000 imported songs, 200 favourites and
// 20 recent songs, as a user feels it: every load runs in a fresh process (a
// child of this program), timed inside it from the moment the library is
// created. Two figures per load: the time until every list is filled, and the
// longest stretch the GUI thread could not run its event loop (measured by a
// zero-interval timer whose largest gap between two ticks is the block).
//
// Reference, in the same run: the same four loads and the books made up from
// the imports, done on the GUI thread while it waits, as a constructor that
// blocks would do them.

#include "viewmodels/SongListViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace Clavern;

namespace {

constexpr int kImported = 1000;
constexpr int kFavorites = 200;
constexpr int kRecent = 20;
constexpr int kBooks = 4;
constexpr int kSongsPerBook = 25;

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(bytes);
}

// A catalog of 100 songs in files (read like the built-in resources) and the
// user's three lists.
void MakeLibrary(const QString& root) {
    const QString resources = root + "/resources/";
    QJsonArray index;
    for (int b = 0; b < kBooks; ++b) {
        QJsonArray songs;
        for (int s = 0; s < kSongsPerBook; ++s) {
            songs.append(QJsonObject{{"Id", QString("book%1-song%2").arg(b).arg(s)},
                                     {"Title", QString("Piece %1").arg(s)},
                                     {"MidiFileName", QString("piece%1.mid").arg(s)},
                                     {"ScoreFileName", QString("piece%1.musicxml").arg(s)}});
        }
        const QString name = QString("book%1.json").arg(b);
        index.append(name);
        Write(resources + "books/" + name,
              QJsonDocument(QJsonObject{{"Key", QString("book%1").arg(b)}, {"Title", QString("Book %1").arg(b)},
                                        {"BaseFolder", QString("Books/B%1").arg(b)}, {"Songs", songs}})
                  .toJson());
    }
    Write(resources + "index.json", QJsonDocument(index).toJson());
    Write(resources + "favorites.json", "[]");

    const QString data = root + "/data/";
    QJsonArray imported, favorites, recent;
    for (int i = 0; i < kImported; ++i) {
        imported.append(QJsonObject{{"FileName", QString("imported-%1.mid").arg(i)},
                                    {"Title", QString("Imported song %1").arg(i)},
                                    {"BookKey", QString("my-book-%1").arg(i % 20)},
                                    {"BookTitle", QString("My book %1").arg(i % 20)},
                                    {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}});
    }
    // Favourites and recent songs: three in four imported, the rest from the catalog.
    for (int i = 0; i < kFavorites; ++i) {
        favorites.append(i % 4 == 3 ? QString("book%1-song%2").arg(i % kBooks).arg(i % kSongsPerBook)
                                    : imported[i * 4].toObject()["Id"].toString());
    }
    for (int i = 0; i < kRecent; ++i) recent.append(favorites[kFavorites - 1 - i * 7]);
    Write(data + SongLibraryStore::ImportedFileName, QJsonDocument(imported).toJson());
    Write(data + SongLibraryStore::FavoritesFileName, QJsonDocument(favorites).toJson());
    Write(data + SongLibraryStore::RecentFileName, QJsonDocument(recent).toJson());
}

class NoPicker : public IDocumentPicker {
public:
    Task<std::optional<PickedFile>> PickAsync(QList<FileTypeFilter>) override { co_return std::nullopt; }
};

// One load in this (fresh) process; prints "<ready ns> <longest block ns> <lists>".
int Child(bool blocking, const QString& root, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SongLibraryPlaces places;
    places.DataFolder = root + "/data";
    places.ResourceRoot = root + "/resources/";

    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0, ready = -1;
    std::shared_ptr<SongListViewModel> library;
    QString lists;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
        if (ready >= 0) app.quit();
    });
    QTimer::singleShot(0, [&] {
        const qint64 start = clock.nsecsElapsed();
        if (blocking) {
            SongLibraryStore store(places);
            auto catalog = store.LoadCatalog();
            auto imported = store.LoadImported();
            SongPool pool(imported, catalog);
            auto favorites = store.LoadFavorites(pool);
            auto recent = store.LoadRecent(pool);
            auto madeUp = SongListViewModel::MakeBooks(imported);
            SongListModel favoriteList, recentList;
            BookListModel books;
            favoriteList.Reset(favorites);
            recentList.Reset(recent);
            books.Reset(madeUp);
            ready = clock.nsecsElapsed() - start;
            lists = QString("%1/%2/%3").arg(imported.size()).arg(favoriteList.Count()).arg(recentList.Count());
            for (auto& book : catalog) book->Songs.clear();
            for (auto& book : madeUp) book->Songs.clear();
        } else {
            library = std::make_shared<SongListViewModel>(std::make_shared<NoPicker>(), places);
            QObject::connect(library.get(), &SongListViewModel::IsLoadedChanged, [&, start] {
                ready = clock.nsecsElapsed() - start;
                lists = QString("%1/%2/%3")
                            .arg(library->ImportedSongsModel()->Count())
                            .arg(library->FavoriteSongsModel()->Count())
                            .arg(library->RecentSongsModel()->Count());
            });
        }
    });
    clock.start();
    // Without the probe (to see what it costs): quit as soon as the lists are ready.
    const bool probing = qEnvironmentVariableIsEmpty("CLAVERN_BENCH_NO_PROBE");
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (ready >= 0) app.quit();
    });
    if (probing) {
        probe.start();
    } else {
        done.start(1);
    }
    app.exec();
    std::printf("%lld %lld %s\n", static_cast<long long>(ready), static_cast<long long>(longest),
                lists.toUtf8().constData());
    return 0;
}

std::string SelfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

QTemporaryDir& Library() {
    static QTemporaryDir dir;
    static bool made = [] {
        MakeLibrary(dir.path());

        return true;
    }();
    (void)made;
    return dir;
}

// Arg 0: time to ready, nothing else running on the GUI thread. Arg 1: the
// GUI thread's longest block, found by the probe (whose spinning slows the
// worker on a loaded machine, so its ready time is not the one to read).
void RunChildren(benchmark::State& state, const char* mode) {
    const bool probe = state.range(0) != 0;
    const std::string command = std::string(probe ? "" : "CLAVERN_BENCH_NO_PROBE=1 ") + SelfPath() + " --child=" +
                                mode + " " + Library().path().toStdString();
    double worstBlock = 0, blockSum = 0;
    std::string lists;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        long long ready = 0, block = 0;
        char listText[64] = {};
        if (!child || std::fscanf(child, "%lld %lld %63s", &ready, &block, listText) != 3) {
            state.SkipWithError("the child process gave no figures");
            if (child) pclose(child);
            break;
        }
        pclose(child);
        lists = listText;
        state.SetIterationTime(double(ready) / 1e9);
        blockSum += double(block) / 1e6;
        worstBlock = std::max(worstBlock, double(block) / 1e6);
    }
    if (probe) {
        state.counters["gui_block_ms"] =
            benchmark::Counter(blockSum / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
        state.counters["worst_block_ms"] = worstBlock;
    }
    state.SetLabel("imported/favourites/recent " + lists);
}

void BM_LibraryLoadOnWorkers(benchmark::State& state) { RunChildren(state, "worker"); }
void BM_LibraryLoadBlockingReference(benchmark::State& state) { RunChildren(state, "blocking"); }

} // namespace

BENCHMARK(BM_LibraryLoadOnWorkers)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LibraryLoadBlockingReference)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strncmp(argv[1], "--child=", 8) == 0) {
        return Child(std::strcmp(argv[1] + 8, "blocking") == 0, QString::fromLocal8Bit(argv[2]), argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
