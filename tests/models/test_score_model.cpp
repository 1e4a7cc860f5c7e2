// The score model read from and written to JSON.

#include "models/ScoreModel.h"
#include "utilities/FormatError.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Clavern;

namespace {

// Reads a fixture from the source tree. Its folder comes from the CLAVERN_SOURCE_DIR macro, joined
// to the literal at compile time. A missing file throws std::runtime_error, so the test fails at
// once rather than parsing empty text.
std::string Fixture(const char* name) {
    QFile file(QStringLiteral(CLAVERN_SOURCE_DIR "/tests/models/fixtures/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll().toStdString();
}

ScoreDocument Load(const char* name) { return ScoreDocument::FromJson(Fixture(name)); }

} // namespace

TEST(ScoreModel, RepeatsWithEndings) {
    const ScoreDocument doc = Load("score_repeats_endings.json");
    EXPECT_EQ(doc.Title, Json("Minuet in G"));
    ASSERT_EQ(doc.Measures.size(), 4u);
    const ScoreMeasure& first = doc.Measures[0];
    ASSERT_EQ(first.RepeatMarks.size(), 1u);
    // An empty Endings list in the fixture stays empty.
    EXPECT_EQ(first.RepeatMarks[0].Direction, 0);
    EXPECT_TRUE(first.RepeatMarks[0].Endings.empty());
    EXPECT_TRUE(first.StartsSystem);
    ASSERT_EQ(first.DynamicsMarks.size(), 1u);
    EXPECT_EQ(first.DynamicsMarks[0][0].Kind, 5);
    // Velocity is optional and absent here, which is not the same as zero.
    EXPECT_FALSE(first.DynamicsMarks[0][0].Velocity.has_value());
    EXPECT_EQ(first.Barline, Json({{"$ref", "1"}})); // reference markers stay plain data
    EXPECT_FALSE(first.TempoMarks.has_value());
    // Measure 2 ends a repeat and carries two repeat marks, the first with ending 1; measure 3 has
    // ending 2.
    EXPECT_TRUE(doc.Measures[2].EndsRepeat);
    EXPECT_EQ(doc.Measures[2].RepeatMarks[0].Endings, std::vector<std::int32_t>{1});
    EXPECT_EQ(doc.Measures[2].RepeatMarks.size(), 2u);
    EXPECT_EQ(doc.Measures[3].RepeatMarks[0].Endings, std::vector<std::int32_t>{2});

    ASSERT_EQ(doc.Items.size(), 4u);
    const ScoreItem& item = doc.Items[0];
    ASSERT_EQ(item.Notes.size(), 2u);
    EXPECT_EQ(item.Notes[0].Pitch.Number, 55);
    EXPECT_EQ(item.Notes[0].Duration.Value, 0.25);
    EXPECT_EQ(item.Notes[0].Staff, 1);
    // IsRest is optional: an explicit false on the first note and an absent value on the second
    // are different.
    EXPECT_EQ(item.Notes[0].IsRest, false);
    EXPECT_FALSE(item.Notes[0].Tie.has_value());
    EXPECT_EQ(item.Notes[1].Duration.Value, 0.75);
    EXPECT_FALSE(item.Notes[1].IsRest.has_value());
    EXPECT_EQ(item.Voice, 1);
    EXPECT_EQ(doc.Items[3].MeasureIndex, 3);
    // Number() is a read-only view; for this item it is 3, the same as MeasureIndex.
    EXPECT_EQ(doc.Items[3].Number(), 3);
    EXPECT_EQ(doc.FirstTempoMarkNumber(), 100); // no tempo marks
}

TEST(ScoreModel, TempoMarksWithMetronome) {
    const ScoreDocument doc = Load("score_tempo_metronome.json");
    // TempoMarks is optional per measure: measure 0 has two marks and measure 1 has none.
    const auto& marks = doc.Measures[0].TempoMarks;
    ASSERT_TRUE(marks.has_value());
    ASSERT_EQ(marks->size(), 2u);
    ASSERT_TRUE((*marks)[0].Metronome.has_value());
    EXPECT_EQ((*marks)[0].Metronome->PerMinute, 96);
    EXPECT_EQ((*marks)[0].Metronome->BeatUnit, 4);
    // The first mark has a metronome of 96 per minute, beat unit 4 and one dot. The second has
    // only text, at offset 0.5.
    EXPECT_EQ((*marks)[0].Metronome->Dots, 1);
    EXPECT_FALSE((*marks)[1].Metronome.has_value());
    EXPECT_EQ((*marks)[1].Offset.Value, 0.5);
    EXPECT_EQ((*marks)[1].Text, QStringLiteral("Allegro"));
    EXPECT_FALSE(doc.Measures[1].TempoMarks.has_value());
    EXPECT_EQ(doc.FirstTempoMarkNumber(), 72); // absolute value of "-72"
}

TEST(ScoreModel, TiesAndRests) {
    const ScoreDocument doc = Load("score_ties_rests.json");
    // A tie holds the notes it joins. The start note's Tie lists one following note, whose own Tie
    // has IsStart false.
    const ScoreNote& tied = doc.Items[0].Notes[0];
    ASSERT_TRUE(tied.Tie.has_value());
    EXPECT_TRUE(tied.Tie->IsStart);
    ASSERT_EQ(tied.Tie->Notes.size(), 1u);
    EXPECT_EQ(tied.Tie->Notes[0].Duration.Value, 0.25);
    ASSERT_TRUE(tied.Tie->Notes[0].Tie.has_value());
    EXPECT_FALSE(tied.Tie->Notes[0].Tie->IsStart);
    const ScoreNote& rest = doc.Items[1].Notes[0];
    EXPECT_EQ(rest.IsRest, true);
    // A rest has no pitch number and no staff, and an item may have no notes at all.
    EXPECT_FALSE(rest.Pitch.Number.has_value());
    EXPECT_FALSE(rest.Staff.has_value());
    EXPECT_TRUE(doc.Items[2].Notes.empty());
}

TEST(ScoreModel, WritingAndReadingAgainLosesNothing) {
    for (const char* name : {"score_repeats_endings.json", "score_tempo_metronome.json", "score_ties_rests.json"}) {
        // Writing, reading and writing again must give the same text, so a field lost or
        // reformatted in either direction shows as a difference.
        const std::string once = JsonHelper::ToJson(Load(name));
        const std::string twice = JsonHelper::ToJson(ScoreDocument::FromJson(once));
        EXPECT_EQ(once, twice) << name;
    }
    // A date-like text stays exactly the same text.
    const Json written = JsonHelper::ToJsonValue(Load("score_tempo_metronome.json"));
    EXPECT_EQ(written["Title"], Json("2026-01-02T03:04:05Z"));
    // Keys come in declaration order, read-only views included.
    const Json item = JsonHelper::ToJsonValue(Load("score_repeats_endings.json"))["Items"][1];
    std::vector<std::string> keys;
    for (const auto& [key, value] : item.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Notes", "MeasureIndex", "Index", "Number", "Voice", "VoiceNumber"}));
    // Number appears in the output even though it is a read-only view; for Items[1] it is 1.
    EXPECT_EQ(item["Number"], 1);
}

TEST(ScoreModel, BadJsonIsAClearError) {
    // Each entry must throw FormatError. The cases are: empty or unterminated text, a top-level
    // array, an object where a list belongs, a text, a fraction or an out-of-range value where an
    // int32 belongs, and a number where a bool, an object or a text belongs.
    const char* bad[] = {
        "",
        "{",
        "[]",
        "{\"Measures\": {}}",
        "{\"Measures\": [{\"Index\": \"one\"}]}",
        "{\"Measures\": [{\"Index\": 1.5}]}",
        "{\"Measures\": [{\"Index\": 3000000000}]}",
        "{\"Measures\": [{\"EndsRepeat\": 1}]}",
        "{\"Items\": [{\"Notes\": [{\"Duration\": {\"Value\": \"half\"}}]}]}",
        "{\"Items\": [{\"Notes\": [{\"Pitch\": 48}]}]}",
        "{\"Measures\": [{\"TempoMarks\": [{\"Text\": 72}]}]}",
        "{\"Title\": \"\xff\"}",
    };
    for (const char* text : bad) EXPECT_THROW(ScoreDocument::FromJson(std::string(text)), FormatError) << text;
    try {
        ScoreDocument::FromJson(std::string("{\"Measures\": [{}, {\"Index\": true}]}"));
        FAIL();
    } catch (const FormatError& e) {
        // The message must name the path to the bad value, with index and field, as
        // Measures[1].Index.
        EXPECT_NE(std::string(e.what()).find("Measures[1].Index"), std::string::npos) << e.what();
    }
    // Nesting deep enough to exhaust the stack is refused, not followed.
    std::string deep;
    // Each repetition opens three levels: an object, a Tie object and a Notes array. The input
    // therefore nests 300000 levels before it ends unterminated.
    for (int i = 0; i < 100000; ++i) deep += "{\"Tie\":{\"Notes\":[";
    EXPECT_THROW(ScoreDocument::FromJson("{\"Items\":[{\"Notes\":[" + deep), FormatError);
    // Whole numbers written as floats are accepted.
    EXPECT_EQ(ScoreDocument::FromJson(std::string("{\"Measures\": [{\"Index\": 2.0}]}")).Measures[0].Index, 2);
}

TEST(ScoreModel, FirstTempoMarkNumber) {
    // Builds a one-measure document whose only tempo mark has the given text.
    auto withText = [](const QString& text) {
        ScoreDocument doc;
        doc.Measures.resize(1);
        doc.Measures[0].TempoMarks.emplace(1);
        (*doc.Measures[0].TempoMarks)[0].Text = text;
        return doc;
    };
    struct Case { const char* text; int expected; };
    // The text is trimmed and the number taken as its absolute value. Zero, minus zero and empty
    // text all give the fallback of 100.
    const Case cases[] = {{"120", 120}, {" 60 ", 60}, {"-80", 80}, {"0", 100}, {"-0", 100}, {"", 100}};
    for (const Case& c : cases) EXPECT_EQ(withText(QString::fromLatin1(c.text)).FirstTempoMarkNumber(), c.expected) << c.text;
    EXPECT_EQ(withText(QString()).FirstTempoMarkNumber(), 100);
    EXPECT_THROW(withText(QStringLiteral("Allegro")).FirstTempoMarkNumber(), FormatError);
    // Text that is not a number, such as "Allegro", throws FormatError instead of falling back.
    // "-2147483648" fits an int, but its absolute value 2147483648 exceeds INT_MAX, hence
    // std::overflow_error.
    EXPECT_THROW(withText(QStringLiteral("-2147483648")).FirstTempoMarkNumber(), std::overflow_error);
    // A document with no measures also yields 100, as does one whose first measure has a mark list
    // that is present but empty.
    EXPECT_EQ(ScoreDocument().FirstTempoMarkNumber(), 100);
    ScoreDocument emptyMarks;
    emptyMarks.Measures.resize(1);
    emptyMarks.Measures[0].TempoMarks.emplace();
    EXPECT_EQ(emptyMarks.FirstTempoMarkNumber(), 100);
}

TEST(ScoreModel, NoteSpellingRecord) {
    NoteSpelling s;
    s.Step = 0;
    s.Accidental = 2;
    s.Octave = 1;
    const Json j = JsonHelper::ToJsonValue(s);
    // The dump fixes the key order Accidental, Step, Octave and writes the two unset extra fields
    // as null; reading it back gives an equal record.
    EXPECT_EQ(j.dump(), R"({"Accidental":2,"Step":0,"Octave":1,"ExtraNumber":null,"ExtraValue":null})");
    EXPECT_EQ(JsonHelper::SpellingFromJson(j), s);
}
