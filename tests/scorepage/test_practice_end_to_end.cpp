// Practice from end to end: a catalog score loaded by the practice model into
// the real score page, and its first chords played on a MIDI keyboard (a
// device service that the test plays from a thread of its own, as the MIDI
// input thread would). A held chord moves the cursor once; a wrong key, an
// incomplete chord and a note on another channel do not.

#include "PageHarness.h"
#include "music/RecordingOutput.h"
#include "support/QuietDeviceService.h"
#include "support/RecordingPianoScene.h"

#include "models/AppSettings.h"
#include "models/SongBook.h"
#include "models/SongFileItem.h"
#include "music/KeyboardMidiRecorder.h"
#include "practice/ScorePracticeViewModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace Clavern;
using namespace Clavern::Testing;
using ClavernTest::RecordingOutput;

namespace {

constexpr int PageTimeoutMs = 60000;
constexpr std::uint8_t NoteOnChannel1 = 0x90, NoteOffChannel1 = 0x80, NoteOnChannel2 = 0x91;

// A song of the built-in catalog, made the way the library makes it: the
// book's keys, then the song's keys as property names, owned by the book.
std::shared_ptr<SongFileItem> CatalogSong(const QString& bookFile, const QString& id) {
    const QJsonObject json =
        QJsonDocument::fromJson(ReadFixture(QStringLiteral(":/catalog/books/") + bookFile)).object();
    auto book = std::make_shared<SongBook>();
    book->Key = json.value(QStringLiteral("Key")).toString();
    book->Title = json.value(QStringLiteral("Title")).toString();
    book->BaseFolder = json.value(QStringLiteral("BaseFolder")).toString();
    for (const QJsonValue& value : json.value(QStringLiteral("Songs")).toArray()) {
        const QJsonObject songJson = value.toObject();
        if (songJson.value(QStringLiteral("Id")).toString() != id) continue;
        auto song = std::make_shared<SongFileItem>();
        for (auto it = songJson.begin(); it != songJson.end(); ++it)
            song->setProperty(it.key().toUtf8().constData(), it.value().toVariant());
        song->SetOwner(book);
        book->Songs.push_back(song);
        return song;
    }
    return nullptr;
}

std::vector<int> Sorted(std::vector<int> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

class PractiseFromTheKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        settings->SetSettingsFlag11(true); // the practice cursor
        model = std::make_unique<ScorePracticeViewModel>(scene, output, device,
                                                         std::make_shared<KeyboardMidiRecorder>(), settings);
        model->SetScriptEvaluator(page.Evaluator());
        page.SetNavigatingHandler([this](ScoreNavigatingArgs& args) {
            if (model) model->OnScoreNavigating(args);
        });
        model->SetPageLoader([this] { page.LoadScorePage(); });
        moveSubscription = model->Keyboard().CursorMoveRequested.Subscribe([this] { ++moves; });
    }
    void TearDown() override {
        moveSubscription = {};
        model.reset();
    }

    // Loads through the model as the piano view model does, and waits for
    // the load to end.
    void Load(std::shared_ptr<SongFileItem> song) {
        struct State {
            bool done = false;
            std::exception_ptr error;
        };
        auto state = std::make_shared<State>();
        auto watch = [](Task<> load, std::shared_ptr<State> state) -> Task<> {
            try {
                co_await std::move(load);
            } catch (...) {
                state->error = std::current_exception();
            }
            state->done = true;
        };
        auto running = watch(model->LoadScoreAsync(std::move(song), 1), state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->done; }, PageTimeoutMs)) << "the load never ended";
        if (state->error) std::rethrow_exception(state->error);
    }

    // One message from the keyboard, raised on a thread of its own.
    void Play(std::uint8_t status, int note, int velocity) {
        std::thread midi([&] {
            device->MessageReceived.Raise(
                MidiMessageEventArgs(MidiEvent(status, std::uint8_t(note), std::uint8_t(velocity))));
        });
        midi.join();
    }

    // Waits until the keys sent so far are the held keys and no check runs:
    // every key event sent is handled and its check has ended.
    bool Settled(const std::vector<int>& held) {
        return QTest::qWaitFor(
            [&] {
                return Sorted(model->Keyboard().PressedKeys()) == Sorted(held) && !model->Keyboard().IsChecking();
            },
            PageTimeoutMs);
    }

    std::vector<int> Expected() const { return Sorted(model->Keyboard().ExpectedKeys().value_or(std::vector<int>{})); }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPianoScene> scene = std::make_shared<RecordingPianoScene>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    std::shared_ptr<QuietDeviceService> device = std::make_shared<QuietDeviceService>();
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(dir.filePath(QStringLiteral("s.conf")));
    ScorePage page;
    std::unique_ptr<ScorePracticeViewModel> model;
    Subscription moveSubscription;
    int moves = 0;
};

} // namespace

TEST_F(PractiseFromTheKeyboard, TheMinuetsFirstChordsMoveTheCursorOnceEach) {
    auto minuet = CatalogSong(QStringLiteral("baroque.json"), QStringLiteral("petzold-minuet-g"));
    ASSERT_NE(minuet, nullptr);
    ASSERT_NO_FATAL_FAILURE(Load(minuet));
    ASSERT_TRUE(model->IsScoreActive());
    ASSERT_GT(model->ItemCount(), 3);

    // D5 over G3 B3 D4 (keys 53 over 34 38 41), shown pressed on the scene.
    const std::vector<int> first{34, 38, 41, 53};
    ASSERT_EQ(Expected(), first);
    const auto calls = scene->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "KeyDown(53,1)"), calls.end());

    // A wrong key, then part of the chord: the cursor stays.
    Play(NoteOnChannel1, 72, 80); // C5
    ASSERT_TRUE(Settled({51}));
    Play(NoteOnChannel1, 55, 80); // G3
    Play(NoteOnChannel1, 59, 80); // B3
    Play(NoteOnChannel1, 74, 80); // D5
    ASSERT_TRUE(Settled({51, 34, 38, 53}));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(Expected(), first);

    // The missing D4 on channel 2 is not the keyboard's: it sounds nothing
    // and completes nothing. The release of the wrong key after it shows
    // both were handled.
    output->ClearLog();
    Play(NoteOnChannel2, 62, 80);
    Play(NoteOffChannel1, 72, 0);
    ASSERT_TRUE(Settled({34, 38, 53}));
    EXPECT_EQ(output->Log(), std::vector<std::string>{"off 72 0"});
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(Expected(), first);

    // D4 on channel 1 completes the chord: the cursor moves once, to G4.
    Play(NoteOnChannel1, 62, 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Expected() != first; }, PageTimeoutMs));
    ASSERT_TRUE(Settled({34, 38, 41, 53}));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Expected(), std::vector<int>{46});

    // Letting go checks again and moves nothing (a note-on with velocity 0
    // is a release too).
    Play(NoteOffChannel1, 55, 64);
    Play(NoteOnChannel1, 59, 0);
    Play(NoteOffChannel1, 62, 0);
    Play(NoteOffChannel1, 74, 0);
    ASSERT_TRUE(Settled({}));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Expected(), std::vector<int>{46});

    // G4, then A4: one step each.
    Play(NoteOnChannel1, 67, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Expected() != std::vector<int>{46}; }, PageTimeoutMs));
    ASSERT_TRUE(Settled({46}));
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(Expected(), std::vector<int>{48});
    Play(NoteOffChannel1, 67, 0);
    Play(NoteOnChannel1, 69, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Expected() != std::vector<int>{48}; }, PageTimeoutMs));
    ASSERT_TRUE(Settled({48}));
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(Expected(), (std::vector<int>{36, 50})); // A3 under B4
    EXPECT_FALSE(model->UpperNoteNames().isEmpty());
}
