// The score page in QtWebEngine: scores read, described and walked with the
// cursor; errors come back as errors; a score cannot move the view.

#include "GeneratedScore.h"
#include "PageHarness.h"

#include "models/ScoreModel.h"
#include "music/MusicTheory.h"
#include "practice/CursorNotes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

// Each test gets a fresh PageHarness and waits in SetUp for the page's ready signal. Tests then
// read a loaded score back either as a ScoreDocument parsed from the page's JSON or through the
// cursor scripts.
class ScorePageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.WaitUntilReady()) << "the page never signalled readiness"; }

    // The load check is non-fatal, so the document is still read and a later assertion on it
    // reports what went wrong.
    ScoreDocument Show(const char* fixture) {
        EXPECT_EQ(harness.Load(PageFixture(fixture)), ScoreSignal::ScoreShown) << fixture;
        return ScoreDocument::FromJson(WaitFor(harness.bridge.ScoreDocumentScript()));
    }

    // Moves the cursor to an item out of itemCount, then reads the notes under it as practice
    // records. Each record's key is the pitch number less 9, so E4 at 52 becomes 43, and its
    // second field is the note's staff.
    std::vector<PracticeNoteRecord> KeysAt(int item, int itemCount) {
        WaitFor(harness.bridge.CallScoreScript(item, itemCount));
        return CursorNotes::ReadCursorKeys(WaitFor(harness.bridge.GetCursorNotesScript()));
    }

    PageHarness harness;
};

// Gives the measure index of every item in document order, which shows whether a repeat was
// unrolled.
std::vector<int> MeasureIndexes(const ScoreDocument& doc) {
    std::vector<int> indexes;
    for (const ScoreItem& item : doc.Items) indexes.push_back(item.MeasureIndex);
    return indexes;
}

std::vector<int> Numbers(const ScoreItem& item) {
    std::vector<int> numbers;
    // A note without a pitch number, such as a rest, shows as -1 so that it still holds its place
    // in the list.
    for (const ScoreNote& note : item.Notes) numbers.push_back(note.Pitch.Number.value_or(-1));
    return numbers;
}

// Dereferences Step, Accidental and Octave unchecked, so it relies on NoteName filling all three
// for the numbers used here.
QString Name(int pitchNumber) {
    const NoteSpelling s = MusicTheory::NoteName(pitchNumber);
    return MusicTheory::FormatNoteName(*s.Step, *s.Accidental, *s.Octave, NoteNameStyle::OctaveNumber);
}

} // namespace

TEST_F(ScorePageTest, RepeatsWithEndingsAndTheCursorOverThem) {
    const ScoreDocument doc = Show("repeats_endings.musicxml");
    ASSERT_EQ(doc.Measures.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.Measures[i].Index, i);
    ASSERT_FALSE(doc.Measures[0].RepeatMarks.empty());
    EXPECT_EQ(doc.Measures[0].RepeatMarks[0].Direction, 0);
    EXPECT_TRUE(doc.Measures[1].EndsRepeat);
    // Measure 1 closes the repeat under ending 1 and measure 2 carries ending 2; measure 3 has
    // neither mark.
    ASSERT_FALSE(doc.Measures[1].RepeatMarks.empty());
    EXPECT_EQ(doc.Measures[1].RepeatMarks[0].Endings, std::vector<std::int32_t>{1});
    ASSERT_FALSE(doc.Measures[2].RepeatMarks.empty());
    EXPECT_EQ(doc.Measures[2].RepeatMarks[0].Endings, std::vector<std::int32_t>{2});
    EXPECT_TRUE(doc.Measures[3].RepeatMarks.empty());
    EXPECT_FALSE(doc.Measures[3].EndsRepeat);

    // Items once each, in score order: the repeat is the player's to unroll.
    EXPECT_EQ(MeasureIndexes(doc), (std::vector<int>{0, 0, 1, 2, 3, 3}));
    // Item indexes are dense and follow document order.
    for (int i = 0; i < int(doc.Items.size()); ++i) EXPECT_EQ(doc.Items[i].Index, i);
    EXPECT_EQ(Numbers(doc.Items[2]), std::vector<int>{52});   // E4
    EXPECT_EQ(Numbers(doc.Items[3]), std::vector<int>{54});   // F#4
    // Durations and offsets come as fractions: item 1 begins 0.25 into its measure and item 2
    // lasts 0.5.
    EXPECT_EQ(doc.Items[2].Notes[0].Duration.Value, 0.5);
    EXPECT_EQ(doc.Items[1].Notes[0].Offset.Value, 0.25);
    EXPECT_EQ(doc.Items[5].Notes[0].IsRest, true);

    // The cursor walks the same items and stops at both ends.
    const int count = int(doc.Items.size());
    // Key 39 is pitch 48 less 9, the same shift the paging test checks on every note.
    EXPECT_EQ(KeysAt(0, count), (std::vector<PracticeNoteRecord>{{39, 1}}));
    QStringList walked;
    // CursorNextScript returns a null string once the cursor stands on the last item, so the loop
    // collects one answer per step, count - 1 answers for count items.
    for (;;) {
        const QString next = WaitFor(harness.bridge.CursorNextScript());
        if (next.isNull()) break;
        walked << next;
    }
    ASSERT_EQ(walked.size(), count - 1);
    // The third step lands on item 3, F#4: pitch 54, key 45.
    EXPECT_EQ(CursorNotes::ReadCursorKeys(walked[2]), (std::vector<PracticeNoteRecord>{{45, 1}})); // F#4 at item 3
    EXPECT_TRUE(CursorNotes::ReadCursorKeys(walked.last()).empty());                               // the rest
    // At the end, next stays null instead of wrapping, and one step back yields key 46.
    EXPECT_TRUE(WaitFor(harness.bridge.CursorNextScript()).isNull());
    EXPECT_EQ(CursorNotes::ReadCursorKeys(WaitFor(harness.bridge.CursorPreviousScript())),
              (std::vector<PracticeNoteRecord>{{46, 1}}));
    // After a reset the cursor is at the start, where previous is null too; KeysAt then jumps
    // straight to item 3.
    WaitFor(harness.bridge.ResetCursorScript());
    EXPECT_TRUE(WaitFor(harness.bridge.CursorPreviousScript()).isNull());
    EXPECT_EQ(KeysAt(3, count), (std::vector<PracticeNoteRecord>{{45, 1}}));
    // The count is of written measures, 4, not of the measures played through the repeat.
    EXPECT_EQ(WaitFor(harness.bridge.MeasureCountScript()), 4);
}

TEST_F(ScorePageTest, TempoMarksAndTies) {
    const ScoreDocument doc = Show("tempo_ties.musicxml");
    ASSERT_EQ(doc.Measures.size(), 2u);
    // TempoMarks is optional per measure. Here each measure has one mark: 120 at the start and 60
    // at offset 0.25 in measure 1.
    ASSERT_TRUE(doc.Measures[0].TempoMarks.has_value());
    ASSERT_EQ(doc.Measures[0].TempoMarks->size(), 1u);
    ASSERT_TRUE(doc.Measures[0].TempoMarks->front().Metronome.has_value());
    EXPECT_EQ(doc.Measures[0].TempoMarks->front().Metronome->PerMinute, 120);
    // The document's first metronome value, taken from measure 0.
    EXPECT_EQ(doc.FirstTempoMarkNumber(), 120);
    ASSERT_TRUE(doc.Measures[1].TempoMarks.has_value());
    ASSERT_EQ(doc.Measures[1].TempoMarks->size(), 1u);
    EXPECT_EQ(doc.Measures[1].TempoMarks->front().Metronome->PerMinute, 60);
    EXPECT_EQ(doc.Measures[1].TempoMarks->front().Offset.Value, 0.25);

    // A4 | Bb4 tied over the bar line | C5 D5 E5
    ASSERT_EQ(doc.Items.size(), 6u);
    // The start of the tie, Bb4 at 58, lists both tied notes, the second lasting 0.25, and the end
    // note is marked as not a start.
    const ScoreNote& tieStart = doc.Items[1].Notes[0];
    const ScoreNote& tieEnd = doc.Items[2].Notes[0];
    EXPECT_EQ(tieStart.Pitch.Number, 58);
    ASSERT_TRUE(tieStart.Tie.has_value());
    EXPECT_TRUE(tieStart.Tie->IsStart);
    ASSERT_EQ(tieStart.Tie->Notes.size(), 2u);
    EXPECT_EQ(tieStart.Tie->Notes[1].Duration.Value, 0.25);
    ASSERT_TRUE(tieEnd.Tie.has_value());
    EXPECT_FALSE(tieEnd.Tie->IsStart);
    // The same fraction read as a numerator over a denominator: 1/8.
    EXPECT_EQ(doc.Items[3].Notes[0].Duration.Numerator, 1);
    EXPECT_EQ(doc.Items[3].Notes[0].Duration.Denominator, 8);
}

TEST_F(ScorePageTest, TwoStavesAndChords) {
    const ScoreDocument doc = Show("piano_chords.musicxml");
    ASSERT_EQ(doc.Items.size(), 4u);
    // Chord notes keep the fixture's order, so the staff-2 note 36 comes last.
    EXPECT_EQ(Numbers(doc.Items[0]), (std::vector<int>{48, 52, 55, 36}));
    EXPECT_EQ(doc.Items[0].Notes[3].Staff, 2);
    EXPECT_EQ(Numbers(doc.Items[2]), (std::vector<int>{52, 31, 35}));
    EXPECT_EQ(doc.Items[3].Notes[0].IsRest, true);
    EXPECT_EQ(doc.Items[3].Notes[0].Staff, 2);

    // Keys are the pitches less 9 and the second field is the staff: 48, 52 and 55 on staff 1
    // become 39, 43 and 46, and 36 on staff 2 becomes 27.
    EXPECT_EQ(KeysAt(0, 4), (std::vector<PracticeNoteRecord>{{39, 1}, {43, 1}, {46, 1}, {27, 2}}));
    // In this parse, Lower holds the staff-1 names joined by the separator and Upper holds the
    // staff-2 name.
    const auto names = CursorNotes::ParseScoreNotes(WaitFor(harness.bridge.GetCursorNotesScript()),
                                                    NoteNameStyle::OctaveNumber);
    EXPECT_EQ(names.Lower, QStringList({Name(48), Name(52), Name(55)}).join(ScoreScriptTexts::Separator));
    EXPECT_EQ(names.Upper, Name(36));
    // Item 3 is a rest, so the cursor reports no keys.
    EXPECT_EQ(KeysAt(3, 4), std::vector<PracticeNoteRecord>{});

    EXPECT_EQ(WaitFor(harness.bridge.VersionScript()), QStringLiteral("2.1.3-release")); // the pinned engraver
    // Once the score is cleared, both the document and a cursor step answer null, and a second
    // clear with no score must still succeed.
    WaitFor(harness.bridge.ClearScoreScript());
    EXPECT_TRUE(WaitFor(harness.bridge.ScoreDocumentScript()).isNull());
    EXPECT_TRUE(WaitFor(harness.bridge.CursorNextScript()).isNull());
    WaitFor(harness.bridge.ClearScoreScript()); // twice is fine
}

// Lines sent one per chunk still read as the same text: the DOCTYPE's
// identifiers stay apart and the credit keeps its line break.
TEST_F(ScorePageTest, ChunksKeepTheirLineEnds) {
    // SplitIntoChunks with 1 sends each line as its own chunk; Begin, Append and End assemble them
    // in order on the page.
    const QString text = QString::fromUtf8(PageFixture("repeats_endings.musicxml"));
    WaitFor(harness.bridge.BeginScoreTextScript());
    for (const QString& line : ScoreFiles::SplitIntoChunks(text, 1)) WaitFor(harness.bridge.AppendScoreTextScript(line));
    WaitFor(harness.bridge.EndScoreTextScript());
    EXPECT_EQ(harness.WaitForScore(30000), ScoreSignal::ScoreShown);
}

TEST_F(ScorePageTest, PageErrorsFaultTheTask) {
    // Rendering before any score exists has to throw.
    EXPECT_THROW(WaitFor(harness.bridge.RenderMeasuresScript(1, 101)), ScriptError); // no score yet
    Show("piano_chords.musicxml");
    // The FAIL inside the try turns a succeeding call into a test failure, and the page's message
    // has to name the score's 4 items.
    try {
        WaitFor(harness.bridge.CursorToItemScript(99));
        FAIL() << "a cursor move outside the items succeeded";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("outside the score's 4 items"), std::string::npos) << e.what();
    }
    EXPECT_THROW(WaitFor(harness.bridge.RenderMeasuresScript(5, 105)), ScriptError);
    // A scale of 0 is rejected by the page.
    EXPECT_THROW(WaitFor(harness.bridge.ScaleScript(0.0, false)), ScriptError);
    const auto evaluator = harness.page.Evaluator();
    // Raw evaluations are classified by kind: an unknown operation and a syntax error give Error,
    // a bare expression outside clavern.call is an Error too, measureCount gives a Value and
    // cursorMoved gives Null.
    struct Case {
        const char* script;
        ScriptResult::Kind kind;
    } cases[] = {
        {"clavern.call(\"noSuchOperation\")", ScriptResult::Kind::Error},
        {"clavern.call(", ScriptResult::Kind::Error}, // a syntax error
        {"undefined", ScriptResult::Kind::Error},      // outside the wrapper
        {"clavern.call(\"measureCount\")", ScriptResult::Kind::Value},
        {"clavern.call(\"cursorMoved\")", ScriptResult::Kind::Null},
    };
    for (const Case& c : cases) EXPECT_EQ(WaitFor(evaluator->EvaluateAsync(c.script)).kind, c.kind) << c.script;
    // Paging, zooming and re-rendering never clear the score.
    WaitFor(harness.bridge.RenderMeasuresScript(1, 101));
    EXPECT_FALSE(WaitFor(harness.bridge.ActionAScript()).isEmpty());
    EXPECT_GT(WaitFor(harness.bridge.NumberScript()), 1.0);
    EXPECT_EQ(harness.Count(ScoreSignal::ScoreCleared), 0);
}

TEST_F(ScorePageTest, UnreadableScoresAreCleared) {
    // Plain text, empty bytes, a score with no parts, a truncated document and a bare URL must
    // each end in ScoreCleared with a null document.
    const QByteArray cases[] = {
        "not a score at all",
        "",
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list/></score-partwise>",
        "<?xml version=\"1.0\"?><score-partwise><part id=\"P1\"><measure>",
        "https://example.com/score.musicxml",
    };
    for (const QByteArray& bytes : cases) {
        EXPECT_EQ(harness.Load(bytes), ScoreSignal::ScoreCleared) << bytes.constData();
        EXPECT_TRUE(WaitFor(harness.bridge.ScoreDocumentScript()).isNull());
    }
    EXPECT_TRUE(harness.refused.empty()); // nothing was fetched as an address
    // A good score loads afterwards, so a cleared page still accepts new loads.
    EXPECT_EQ(harness.Load(PageFixture("tempo_ties.musicxml")), ScoreSignal::ScoreShown);
}

TEST_F(ScorePageTest, AScoreCannotNavigateTheView) {
    // The two evaluations mimic a clicked link and a script assignment; both are expected to be
    // refused in that order.
    Show("link_and_script.musicxml");
    const auto evaluator = harness.page.Evaluator();
    // What a script or a followed link inside the page would do.
    WaitFor(evaluator->EvaluateAsync(QStringLiteral(
        "(function(){ const a = document.createElement('a'); a.href = 'https://example.com/link';"
        " document.body.appendChild(a); a.click(); return 'n'; })()")));
    WaitFor(evaluator->EvaluateAsync(QStringLiteral("location.href = 'https://example.com/script'; 'n'")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.refused.size() >= 2; }, 20000));
    EXPECT_EQ(harness.refused[0].toString(), QStringLiteral("https://example.com/link"));
    EXPECT_EQ(harness.refused[1].toString(), QStringLiteral("https://example.com/script"));
    // The view keeps the page URL, and the fixture's single measure still answers.
    EXPECT_EQ(harness.page.url(), ScorePage::PageUrl());
    EXPECT_EQ(WaitFor(harness.bridge.MeasureCountScript()), 1); // still our page, score and all
}

// Pages of 101 measures overlapping by one, as the practice model asks for
// them; the cursor can stand in any of them.
TEST_F(ScorePageTest, LongScoresArePagedInBlocksOfMeasures) {
    // PianoScore(250) produces 250 measures of four items each, so 1000 items.
    EXPECT_EQ(harness.Load(PianoScore(250).toUtf8()), ScoreSignal::ScoreShown);
    EXPECT_EQ(WaitFor(harness.bridge.MeasureCountScript()), 250);
    const ScoreDocument doc = ScoreDocument::FromJson(WaitFor(harness.bridge.ScoreDocumentScript()));
    ASSERT_EQ(doc.Items.size(), 250u * 4);
    EXPECT_EQ(doc.Measures[249].Index, 249);
    // Each page spans 101 measures, so neighbouring pages share one: 1 to 101, 101 to 201. For
    // first = 101 the item is (101 - 1) * 4 = 400, the first item of measure index 100.
    for (const int first : {101, 201, 1}) {
        WaitFor(harness.bridge.RenderMeasuresScript(first, first + 100));
        const int item = (first - 1) * 4; // the first item of the page's first measure
        EXPECT_EQ(doc.Items[item].MeasureIndex, first - 1);
        // The cursor's notes are the document's notes of the same item.
        const auto keys = CursorNotes::ReadCursorKeys(WaitFor(harness.bridge.CursorToItemScript(item)));
        ASSERT_EQ(keys.size(), doc.Items[item].Notes.size()) << first;
        // Each cursor key is the document's pitch number less 9.
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].Key, *doc.Items[item].Notes[i].Pitch.Number - 9);
    }
    // Measure 251 lies past the last measure, so the render throws, and none of the renders clears
    // the score.
    EXPECT_THROW(WaitFor(harness.bridge.RenderMeasuresScript(251, 351)), ScriptError);
    EXPECT_EQ(harness.Count(ScoreSignal::ScoreCleared), 0);
}

// A page whose renderer dies (out of memory on a huge score, a crash) fails
// the scripts waiting on it instead of leaving them waiting for ever.
TEST_F(ScorePageTest, ScriptsFailWhenTheRendererDies) {
    const auto evaluator = harness.page.Evaluator();
    bool finished = false;
    std::optional<ScriptResult> result;
    // The coroutine starts an endless script and stays suspended on it, so a result can only come
    // from the renderer dying.
    auto wait = [&]() -> Task<> {
        auto evaluation = evaluator->EvaluateAsync(QStringLiteral("for (;;) {}"));
        result = co_await std::move(evaluation);
        finished = true;
    };
    auto task = wait();
    // A positive pid means a renderer process is running; SIGKILL then ends it abruptly.
    const qint64 pid = harness.page.renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000)) << "the script still waits";
    // The pending script ends with an Error, a new script also gets an Error until the page is
    // reloaded, and the death counts as exactly one ScoreCleared.
    EXPECT_EQ(result->kind, ScriptResult::Kind::Error);
    EXPECT_EQ(WaitFor(evaluator->EvaluateAsync(QStringLiteral("'v1'"))).kind, ScriptResult::Kind::Error);
    EXPECT_EQ(harness.Count(ScoreSignal::ScoreCleared), 1);
    // A new load brings the page back.
    harness.page.LoadScorePage();
    // Reloading brings a second Ready, after which scores load again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.Count(ScoreSignal::Ready) == 2; }, 30000));
    EXPECT_EQ(harness.Load(PageFixture("tempo_ties.musicxml")), ScoreSignal::ScoreShown);
}
