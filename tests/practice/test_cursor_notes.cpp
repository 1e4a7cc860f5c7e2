// The notes under the cursor as the page describes them: note names, the
// keys to hold, and playing them once.

#include "music/RecordingOutput.h"
#include "support/RecordingPianoScene.h"

#include "music/MusicTheory.h"
#include "practice/CursorNotes.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/FormatError.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

using namespace Clavern;
using namespace Clavern::Testing;
using namespace std::chrono_literals;

namespace {

// Every field is held as text so a test can put a malformed value into any one of them; the
// defaults describe pitch 48 as a quarter note on staff 1 at start 0.
struct NoteXml {
    QString step = QStringLiteral("0"), accidental = QStringLiteral("2"), number = QStringLiteral("48"),
            octave = QStringLiteral("1"), rest = QStringLiteral("false"), staff = QStringLiteral("1"),
            numerator = QStringLiteral("1"), denominator = QStringLiteral("4"), start = QStringLiteral("0");
    // The multi-argument QString::arg fills all nine placeholders in one pass, so a field value
    // that contains "%2" is not substituted a second time.
    QString Text() const {
        return QStringLiteral("<note><pitch><step>%1</step><accidental>%2</accidental><number>%3</number>"
                              "<octave>%4</octave></pitch><rest>%5</rest><staff>%6</staff><length><numerator>%7"
                              "</numerator><denominator>%8</denominator></length><start><value>%9</value></start></note>")
            .arg(step, accidental, number, octave, rest, staff, numerator, denominator, start);
    }
};

QString Notes(std::initializer_list<NoteXml> notes) {
    QString xml = QStringLiteral("<notes>");
    for (const NoteXml& n : notes) xml += n.Text();
    return xml + QStringLiteral("</notes>");
}

// Step, accidental and octave come from NoteName, so the spelling always agrees with the number;
// its optionals are set for every pitch, as the NoteName test shows.
NoteXml Pitch(int number, int staff, int numerator = 1, int denominator = 4) {
    NoteXml n;
    const NoteSpelling s = MusicTheory::NoteName(number);
    n.step = QString::number(*s.Step);
    n.accidental = QString::number(*s.Accidental);
    n.octave = QString::number(*s.Octave);
    n.number = QString::number(number);
    n.staff = QString::number(staff);
    n.numerator = QString::number(numerator);
    n.denominator = QString::number(denominator);
    return n;
}

// A rest is built from a valid note so that only the rest flag differs.
NoteXml Rest(int staff, int numerator = 1, int denominator = 4) {
    NoteXml n = Pitch(48, staff, numerator, denominator);
    n.rest = QStringLiteral("true");
    return n;
}

// Formats a pitch through the same MusicTheory calls, giving the expected names for
// ParseScoreNotes.
QString Name(int number, int style = NoteNameStyle::OctaveNumber) {
    const NoteSpelling s = MusicTheory::NoteName(number);
    return MusicTheory::FormatNoteName(*s.Step, *s.Accidental, *s.Octave, style);
}

// Writes the score log's warnings down while it lives.
class LogCapture {
public:
    // The previous handler is kept and reinstalled by the destructor. Lines is a function-static
    // list shared by every capture, so a test clears it after constructing one. Handle ignores the
    // message type, so it collects every kind of message.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::Handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) { Lines() << message; }
    QtMessageHandler previous_;
};

} // namespace

// Staff 1 fills Lower, while staffs 2 and 3 are joined into Upper. The rest is skipped. The note
// with a letter for its step and the one with "maybe" as its rest flag are dropped without an
// exception.
TEST(CursorNotes, NoteNamesByStaff) {
    NoteXml badStep = Pitch(50, 1);
    badStep.step = QStringLiteral("D");
    NoteXml badRestFlag = Pitch(50, 1);
    badRestFlag.rest = QStringLiteral("maybe");
    const QString text = Notes({Pitch(60, 1), Pitch(48, 2), Pitch(52, 2), Rest(1), badStep, badRestFlag, Pitch(61, 3)});
    const ScoreNoteNames names = CursorNotes::ParseScoreNotes(text, NoteNameStyle::OctaveNumber);
    EXPECT_EQ(names.Lower, Name(60));
    EXPECT_EQ(names.Upper, QStringList({Name(48), Name(52), Name(61)}).join(ScoreScriptTexts::Separator));
    // The style is the caller's.
    EXPECT_EQ(CursorNotes::ParseScoreNotes(Notes({Pitch(60, 1)}), NoteNameStyle::OctaveMarks).Lower,
              Name(60, NoteNameStyle::OctaveMarks));
    // Null text gives two empty names, "<notes/>" gives default names, and truncated XML throws
    // FormatError.
    EXPECT_EQ(CursorNotes::ParseScoreNotes(QString(), 0), (ScoreNoteNames{QStringLiteral(""), QStringLiteral("")}));
    EXPECT_EQ(CursorNotes::ParseScoreNotes(QStringLiteral("<notes/>"), 0), (ScoreNoteNames{}));
    EXPECT_THROW(CursorNotes::ParseScoreNotes(QStringLiteral("<notes><note>"), 0), FormatError);
}

// The key is pitch - 9, so 48 gives 39 and 36 gives 27, and rests are skipped. Unlike
// ParseScoreNotes, any malformed note throws.
TEST(CursorNotes, KeysOfTheNotesThatSound) {
    EXPECT_EQ(CursorNotes::ReadCursorKeys(Notes({Pitch(48, 1), Rest(2), Pitch(36, 2)})),
              (std::vector<PracticeNoteRecord>{{39, 1}, {27, 2}})); // middle C is key 39
    EXPECT_TRUE(CursorNotes::ReadCursorKeys(QStringLiteral("<notes/>")).empty());
    NoteXml fraction = Pitch(48, 1);
    fraction.denominator = QStringLiteral("4.0");
    NoteXml noStaff = Pitch(48, 1);
    noStaff.staff = QStringLiteral(" ");
    NoteXml restWithoutNumber = Rest(1);
    restWithoutNumber.number = QStringLiteral("x");
    // The rest's unreadable number does not throw, because a rest's pitch is never parsed.
    EXPECT_TRUE(CursorNotes::ReadCursorKeys(Notes({restWithoutNumber})).empty()); // a rest's pitch is not read
    for (const QString& text : {Notes({fraction}), Notes({noStaff}), QStringLiteral("<notes><note/></notes>"),
                                QStringLiteral("not xml"), QString()}) {
        EXPECT_THROW(CursorNotes::ReadCursorKeys(text), FormatError) << text.toStdString();
    }
}

// The Try variants return nullopt and log one line per failure, prefixed with the caller's label,
// instead of throwing; valid input passes through unchanged.
TEST(CursorNotes, FailuresStayAtTheCallThatStartedTheReading) {
    LogCapture capture;
    LogCapture::Lines().clear();
    EXPECT_EQ(CursorNotes::TryReadCursorKeys(QStringLiteral("<notes><note>"), "practice check"), std::nullopt);
    EXPECT_EQ(CursorNotes::TryParseScoreNotes(QStringLiteral("</x>"), 0, "practice check"), std::nullopt);
    ASSERT_EQ(LogCapture::Lines().size(), 2);
    EXPECT_TRUE(LogCapture::Lines()[0].startsWith(QStringLiteral("practice check : cursor keys not read:")))
        << LogCapture::Lines()[0].toStdString();
    EXPECT_EQ(CursorNotes::TryReadCursorKeys(Notes({Pitch(49, 2)}), "x"),
              (std::vector<PracticeNoteRecord>{{40, 2}}));
}

// The wait grows with the note length and drops fractions: 666 for a quarter, 1333 for a half,
// 2666 for a whole. A zero denominator gives INT_MAX.
TEST(CursorNotes, TheFixedTempoWait) {
    EXPECT_EQ(CursorNotes::FixedTempoWaitMs(1, 4), 666);
    EXPECT_EQ(CursorNotes::FixedTempoWaitMs(1, 2), 1333);
    EXPECT_EQ(CursorNotes::FixedTempoWaitMs(1, 1), 2666);
    EXPECT_EQ(CursorNotes::FixedTempoWaitMs(1, 0), std::numeric_limits<int>::max());
}

namespace {

// The shared ManualClock lets the test move time by hand; the scene and output record every call
// made on them.
struct PlayFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RecordingPianoScene scene;
    ClavernTest::RecordingOutput output;

    // Starts playing, waits until the notes wait out their time, advances the
    // clock by `advance` and waits for the end.
    void Play(const QString& text, int releaseMode, std::chrono::milliseconds expectedWait) {
        std::atomic<bool> done{false};
        auto play = [&]() -> Task<> {
            auto task = CursorNotes::PlayCursorNotesAsync(text, releaseMode, scene, output, clock);
            co_await std::move(task);
            done = true;
        };
        // Calling play() starts the coroutine, which runs until it waits on the clock.
        auto task = play();
        // Waits until playback has registered its timed wait, so the Advance calls below are not
        // spent before that wait exists.
        ASSERT_TRUE(clock->WaitForWaiters(1));
        const auto start = clock->Now();
        // Stopping 1 ms short must leave the waiter pending, which shows playback does not end
        // early; the last 1 ms releases it, so the elapsed time equals expectedWait exactly.
        clock->Advance(expectedWait - 1ms);
        ASSERT_EQ(clock->Waiters(), 1u) << "ended before its wait";
        clock->Advance(1ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
        EXPECT_EQ(clock->Now() - start, expectedWait);
    }
};

} // namespace

// A half note and a quarter note wait 666 ms, the quarter's time. Keys 51 and 55 are pitch - 9,
// and MIDI notes 72 and 76 are key + 21, struck at velocity 64. Mode 1 then clears the mark, lifts
// the key and sends note-off, one note after another.
TEST_F(PlayFixture, NotesEndTogetherAfterTheShortest) {
    Play(Notes({Pitch(60, 1, 1, 2), Pitch(64, 2, 1, 4)}), 1, 666ms);
    EXPECT_EQ(scene.Calls(), (std::vector<std::string>{"SetKeyMark(51,1)", "SetKeyMark(55,2)", "ClearKeyMark(51)",
                                                        "KeyUp(51)", "ClearKeyMark(55)", "KeyUp(55)"}));
    EXPECT_EQ(output.Log(), (std::vector<std::string>{"on 72 64 0", "on 76 64 0", "off 72 0", "off 76 0"}));
}

// Two whole notes would wait 2666 ms but are capped at 2000. Next, a half note with an eighth rest
// waits the rest's 333 ms. The log is not cleared between the calls, so it holds 2 on + 2 off + 1
// on + 1 off = 6.
TEST_F(PlayFixture, TheWaitIsAtMostTwoSecondsAndRestsCount) {
    Play(Notes({Pitch(60, 1, 1, 1), Pitch(64, 1, 1, 1)}), 2, 2000ms);
    Play(Notes({Pitch(60, 1, 1, 2), Rest(2, 1, 8)}), 2, 333ms);
    EXPECT_EQ(output.Log().size(), 6u); // two rounds of on and off, the rest silent
}

// Mode 1 both releases keys and ends notes, 2 only ends notes, 3 only releases keys, and 0 does
// neither. Releasing adds ClearKeyMark and KeyUp to the one SetKeyMark call, and ending adds a
// note-off to the one note-on.
TEST_F(PlayFixture, ReleaseModes) {
    struct Case {
        int mode;
        bool releasesKeys, endsNotes;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, true, false}};
    for (const Case& c : cases) {
        scene.ClearCalls();
        output.ClearLog();
        Play(Notes({Pitch(60, 1)}), c.mode, 666ms);
        EXPECT_EQ(scene.Calls().size(), c.releasesKeys ? 3u : 1u) << "mode " << c.mode;
        EXPECT_EQ(output.Log().size(), c.endsNotes ? 2u : 1u) << "mode " << c.mode;
    }
}

// The bad start on the second note throws before anything is marked or struck, so the whole text
// is read before any sound.
TEST_F(PlayFixture, ABrokenNoteSoundsNothing) {
    NoteXml noStart = Pitch(64, 1);
    noStart.start = QStringLiteral("soon");
    EXPECT_THROW(WaitFor(CursorNotes::PlayCursorNotesAsync(Notes({Pitch(60, 1), noStart}), 1, scene, output, clock)),
                 FormatError);
    EXPECT_TRUE(scene.Calls().empty());
    EXPECT_TRUE(output.Log().empty());
}

// A pitch off the 88 keys has no key to mark and no MIDI note to strike
// (key + 21 would wrap around in a byte); it still counts for the wait.
TEST_F(PlayFixture, NotesOffTheKeyboardAreNotStruck) {
    // Pitches 8, 97 and 300 give keys -1, 88 and 291, which are not struck; 96 and 9 give keys 87
    // and 0. The eighth note at 300 still sets the 333 ms wait, and marks follow the order of the
    // text.
    Play(Notes({Pitch(8, 2), Pitch(96, 1), Pitch(97, 1), Pitch(300, 1, 1, 8), Pitch(9, 2)}), 2, 333ms);
    EXPECT_EQ(scene.Calls(), (std::vector<std::string>{"SetKeyMark(87,1)", "SetKeyMark(0,2)"}));
    EXPECT_EQ(output.Log(), (std::vector<std::string>{"on 108 64 0", "on 21 64 0", "off 108 0", "off 21 0"}));
}
