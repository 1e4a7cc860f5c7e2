/*
 * Fakes for the player, device list, score practice, song list, alerts and save dialog keep each
 * call they receive in public fields and answer from public fields a test sets first, so a test
 * arranges a fake, drives the view model and then reads what it was asked. ViewModelFixture::Reset
 * first throws away the view model, the provider, the settings file, the scene and every fake
 * except the device service. It then registers the new fakes in a new ServiceContainer, points
 * ServiceLocator at it, and only after that builds PianoViewModel, which it registers as well. The
 * device service, message centre and clock live as long as the fixture and carry across Reset.
 * Announcements gathers PropertyChanged names in order so tests can compare whole sequences.
 */
#pragma once
// Fakes for the view models' services, and a fixture that installs them in a
// service container of its own (settings over a temporary file, a manual
// clock and a message centre of its own).

#include "models/AppSettings.h"
#include "models/IMidiDeviceService.h"
#include "support/QuietDeviceService.h"
#include "models/IMidiSongPlayer.h"
#include "support/RecordingPianoScene.h"
#include "utilities/Async.h"
#include "utilities/Clock.h"
#include "utilities/MessageCenter.h"
#include "utilities/ServiceContainer.h"
#include "viewmodels/IScorePracticeModel.h"
#include "viewmodels/ISongListModel.h"
#include "viewmodels/PianoViewModel.h"
#include "viewmodels/PlatformServices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ClavernTest {

using namespace Clavern;

// Song player whose answers come from the public fields and whose calls are counted or kept in
// order; none of its coroutines awaits anything, so each runs to its end within its own body.
class FakeSongPlayer : public IMidiSongPlayer {
public:
    double speed = 1.0;
    std::vector<double> speeds;  // every SetSpeed
    bool playing = false;
    bool accept = true;          // LoadAsync's answer
    bool throwOnLoad = false;
    int stops = 0;
    int plays = 0;
    int pauses = 0;
    std::vector<QByteArray> loaded;
    std::vector<Milliseconds> seeks;
    // 75500 ms and 59900 ms are the values behind the view model's starting texts: 75 s is shown
    // as 01:15 and 59.9 s as 00:59.
    Milliseconds position{75500};
    Milliseconds duration{59900};
    std::shared_ptr<IMidiOutput> output;
    // When set, play, pause and stop change the playing state and announce it
    // from a thread of their own, as the real player's worker does.
    bool announce = false;

    double Speed() const override { return speed; }
    void SetSpeed(double s) override {
        speed = s;
        speeds.push_back(s);
    }
    Milliseconds Position() const override { return position; }
    Milliseconds Duration() const override { return duration; }
    bool IsPlaying() const override { return playing; }
    std::shared_ptr<IMidiOutput> Output() const override { return output; }
    Task<> PlayAsync() override {
        ++plays;
        Store(true);
        co_return;
    }
    Task<> PauseAsync() override {
        ++pauses;
        Store(false);
        co_return;
    }
    // Unlike PauseAsync, this clears playing even when announce is off, so a test that sets
    // playing to true by hand sees it false after any stop.
    Task<> StopAsync() override {
        ++stops;
        playing = false;
        Store(false);
        co_return;
    }
    Task<> SeekAsync(Milliseconds to) override {
        seeks.push_back(to);
        co_return;
    }
    // The throw comes before the bytes are kept, so a throwing load leaves loaded as it was;
    // otherwise the bytes are kept whether accept takes them or refuses them.
    Task<bool> LoadAsync(QByteArray bytes) override {
        if (throwOnLoad) throw std::runtime_error("player broke");
        loaded.push_back(bytes);
        co_return accept;
    }
    std::vector<NoteEvent> GetNotesInWindow(Milliseconds, Milliseconds) const override { return {}; }

private:
    // Without announce the playing flag is left to the test. With it, the flag is written first
    // and PlayingChanged is raised on a new thread that is joined at once, so handlers run off the
    // calling thread, see the new value, and have finished before the play, pause or stop call
    // returns.
    void Store(bool value) {
        if (!announce) return;
        playing = value;
        std::thread([this] { PlayingChanged.Raise(); }).join();
    }
};

// Reports one MIDI source and two destinations; a test can edit either list before the view model
// reads it.
class FakeDeviceService : public Testing::QuietDeviceService {
public:
    QStringList sources{"Keyboard In"};
    QStringList destinations{"Synth Out", "Second Out"};
    QStringList GetSourceNames() const override { return sources; }
    QStringList GetDestinationNames() const override { return destinations; }
};

class FakeScorePlayer : public IScorePlayer {
public:
    std::vector<double> speeds;
    int stops = 0;
    void SetSpeed(double s) override { speeds.push_back(s); }
    Task<> StopAsync() override {
        ++stops;
        co_return;
    }
};

// Score practice that keeps each awaited call as text in calls. itemCount 40 and currentIndex 3
// are what the view model shows as slider maximum and slider value in practice mode.
class FakeScorePractice : public IScorePracticeModel {
public:
    std::vector<std::string> calls;
    bool scoreActive = false;
    bool scoreReady = false;
    bool flag10 = false;
    bool failLoad = false;
    QString title, subtitle;
    std::shared_ptr<FakeScorePlayer> player;
    int itemCount = 40;
    int currentIndex = 3;

    // The call is recorded before failLoad throws, so a failed load still shows in calls, and
    // scoreActive becomes true only when the load gets through.
    Task<> LoadScoreAsync(std::shared_ptr<SongFileItem> song, int page) override {
        calls.push_back("LoadScoreAsync(" + (song ? song->Title().toStdString() : "null") + "," +
                        std::to_string(page) + ")");
        if (failLoad) throw std::runtime_error("score page broke");
        scoreActive = true;
        co_return;
    }
    Task<> CallScoreScript(int script) override {
        calls.push_back("CallScoreScript(" + std::to_string(script) + ")");
        co_return;
    }
    Task<> RefreshExpectedKeysAsync() override {
        calls.push_back("RefreshExpectedKeysAsync");
        co_return;
    }
    bool IsScoreActive() const override { return scoreActive; }
    void SetIsScoreActive(bool v) override { scoreActive = v; }
    bool IsScoreReady() const override { return scoreReady; }
    void SetIsScoreReady(bool v) override { scoreReady = v; }
    bool SettingsFlag10() const override { return flag10; }
    void SetSettingsFlag10(bool v) override { flag10 = v; }
    void SetTitle(const QString& v) override { title = v; }
    void SetSubtitle(const QString& v) override { subtitle = v; }
    std::shared_ptr<IScorePlayer> ScorePlayer() const override { return player; }
    int ItemCount() const override { return itemCount; }
    int CurrentIndex() const override { return currentIndex; }
    void SetCurrentIndex(int v) override { currentIndex = v; }
};

class FakeSongList : public ISongListModel {
public:
    std::vector<SongPtr> favorites;
    std::vector<SongPtr> library;
    std::vector<std::string> calls;

    std::vector<SongPtr> FavoriteSongs() const override { return favorites; }
    // A new favourite goes to the front of the list. Removal drops every entry whose Id equals the
    // song's, and FindSongById searches library only, giving nullptr when no Id matches.
    Task<> AddFavoriteAsync(SongPtr song) override {
        calls.push_back("Add(" + song->Id().toStdString() + ")");
        favorites.insert(favorites.begin(), song);
        co_return;
    }
    Task<> RemoveFavoriteAsync(SongPtr song) override {
        calls.push_back("Remove(" + song->Id().toStdString() + ")");
        std::erase_if(favorites, [&](const SongPtr& s) { return s->Id() == song->Id(); });
        co_return;
    }
    SongPtr FindSongById(const QString& id) const override {
        for (const SongPtr& s : library)
            if (s->Id() == id) return s;
        return nullptr;
    }
};

class FakeAlerts : public IAlertService {
public:
    std::vector<QString> shown; // "title|message|dismiss"
    Task<> ShowAlertAsync(QString title, QString message, QString dismiss) override {
        shown.push_back(title + "|" + message + "|" + dismiss);
        co_return;
    }
};

class FakeSaveDialog : public ISaveFileDialog {
public:
    QString answer; // empty: the user cancelled
    std::vector<QString> suggested;
    // The second argument is ignored and answer is returned unchanged, so a test chooses between a
    // path and a cancel by what it stores there.
    Task<QString> ChooseSavePathAsync(QString suggestedName, QString) override {
        suggested.push_back(suggestedName);
        co_return answer;
    }
};

// Every name announced, in order.
struct Announcements {
    std::vector<QString> names;
    Subscription sub;
    explicit Announcements(NotifyObject& o) {
        // The handler captures this, so names are added to this object only, in the order
        // PropertyChanged raises them.
        sub = o.PropertyChanged.Subscribe([this](const QString& n) { names.push_back(n); });
    }
    // Hands back what was gathered and leaves names empty, so the next Take sees only later
    // announcements; Count counts repeats, not distinct names.
    std::vector<QString> Take() { return std::exchange(names, {}); }
    int Count(const QString& name) const { return int(std::count(names.begin(), names.end(), name)); }
};

class ViewModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion leaves SetUp before Reset, so the test body is not run against a
        // missing folder.
        ASSERT_TRUE(dir.isValid());
        Reset();
    }
    void TearDown() override {
        // The view model goes before the provider is cleared, the same order Reset keeps.
        vm.reset();
        ServiceLocator::SetProvider({});
    }

    // Fresh fakes, settings, container and view model (a table case each).
    void Reset() {
        vm.reset();
        ServiceLocator::SetProvider({});
        // Removing the file first means each AppSettings starts without values a previous case
        // wrote, such as the remembered song in SettingsText3.
        QFile::remove(dir.filePath("settings.conf"));
        settings = std::make_shared<AppSettings>(dir.filePath("settings.conf"));
        scene = std::make_shared<Testing::RecordingPianoScene>();
        player = std::make_shared<FakeSongPlayer>();
        practice = std::make_shared<FakeScorePractice>();
        songList = std::make_shared<FakeSongList>();
        alerts = std::make_shared<FakeAlerts>();
        dialog = std::make_shared<FakeSaveDialog>();
        container = std::make_unique<ServiceContainer>();
        container->RegisterInstance<IAppSettings>(settings);
        container->RegisterInstance<IScorePracticeModel>(practice);
        container->RegisterInstance<ISongListModel>(songList);
        container->RegisterInstance<IAlertService>(alerts);
        container->RegisterInstance<ISaveFileDialog>(dialog);
        // The provider captures a raw pointer to the container; the previous provider was cleared
        // before the old container was replaced, so at no point does it point at a destroyed one.
        ServiceContainer* current = container.get();
        ServiceLocator::SetProvider([current] { return current; });
        // Built only once the provider points at the filled container, so any lookup made while
        // constructing finds these fakes; the view model itself is registered after it exists.
        vm = std::make_shared<PianoViewModel>(scene, player, devices, messages, clock);
        container->RegisterInstance<PianoViewModel>(vm);
    }

    // A song whose MIDI file lies at an absolute path with these bytes.
    SongPtr SongWithFile(const QString& title, const QByteArray& bytes) {
        // The file is written under the fixture's temporary folder as title plus .mid, and the Id
        // is the lower-case title, so Nocturne is found by the id nocturne; the song is marked
        // imported and given the absolute path.
        const QString path = dir.filePath(title + ".mid");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        auto song = std::make_shared<SongFileItem>();
        song->SetId(title.toLower());
        song->SetTitle(title);
        song->SetIsImported(true);
        song->SetFileName(path);
        return song;
    }

    // Members are destroyed in reverse order, so the view model goes first and the temporary
    // folder last, after the settings and song objects that use files in it.
    QTemporaryDir dir;
    std::shared_ptr<AppSettings> settings;
    std::unique_ptr<ServiceContainer> container;
    // The message centre, clock and device service are built once per test and survive Reset; the
    // clock is moved only by the test through Advance.
    MessageCenter messages;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Testing::RecordingPianoScene> scene;
    std::shared_ptr<FakeSongPlayer> player;
    std::shared_ptr<FakeDeviceService> devices = std::make_shared<FakeDeviceService>();
    std::shared_ptr<FakeScorePractice> practice;
    std::shared_ptr<FakeSongList> songList;
    std::shared_ptr<FakeAlerts> alerts;
    std::shared_ptr<FakeSaveDialog> dialog;
    std::shared_ptr<PianoViewModel> vm;
};

} // namespace ClavernTest
