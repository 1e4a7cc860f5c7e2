#pragma once
// The score as the score page describes it in JSON. Lengths are in whole
// notes (a quarter note is 0.25); pitch number = MIDI note - 12.
//
// The JSON keys are the property names below, written in declaration order.
// Values that nothing in the application reads but that the page sends are
// kept as raw JSON (`Json`) so that reading and writing loses nothing.

#include "models/NoteSpelling.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace Clavern {

using Json = nlohmann::ordered_json;

struct ScoreValue {
    std::int32_t Numerator = 0;
    std::int32_t Denominator = 0;
    std::int32_t Dots = 0;
    double Value = 0.0; // whole notes
};

struct ScorePitch {
    Json Step;                         // written letter
    Json Alter;                        // written alteration
    std::optional<std::int32_t> Number; // octave * 12 + semitone; MIDI note = Number + 12
    Json Text;
};

struct ScoreNote;

struct ScoreTie {
    Json Type;
    Json Placement;
    std::vector<ScoreNote> Notes; // the notes of the tie chain
    bool IsStart = false;
};

struct ScoreNote {
    ScorePitch Pitch;
    ScoreValue Duration;
    std::optional<std::int32_t> Staff;
    std::optional<bool> IsRest;
    ScoreValue Offset; // start within the measure
    std::optional<ScoreTie> Tie;
};

struct ScoreRepeatMark {
    std::vector<std::int32_t> Endings;
    std::int32_t Times = 0;
    std::int32_t Direction = 0; // 0: a repeated section starts here
};

struct ScoreDynamicsMark {
    std::optional<std::int32_t> Kind;
    std::optional<std::int32_t> Velocity;
    ScoreValue Offset;
    std::optional<std::int32_t> Staff;
};

struct ScoreMetronome {
    std::int32_t PerMinute = 0;
    std::optional<std::int32_t> BeatUnit;
    std::int32_t Dots = 0;
};

struct ScoreTempoMark {
    ScoreValue Offset;
    std::optional<ScoreMetronome> Metronome;
    Json Placement;
    QString Text; // null when absent
};

struct ScoreMeasure {
    std::int32_t Index = 0;
    std::int32_t Number = 0;
    Json Label;
    std::vector<ScoreRepeatMark> RepeatMarks; // the first one counts
    Json Barline;
    bool EndsRepeat = false;
    bool StartsSystem = false;
    bool StartsPage = false;
    bool IsImplicit = false;
    std::vector<std::vector<ScoreDynamicsMark>> DynamicsMarks;
    Json Directions;
    Json Words;
    std::optional<std::vector<ScoreTempoMark>> TempoMarks; // may be absent
};

struct ScoreItem {
    std::vector<ScoreNote> Notes; // struck together
    std::int32_t MeasureIndex = 0;
    std::int32_t Index = 0; // own position in ScoreDocument::Items
    std::int32_t Voice = 0;
    // Read-only views, written but never read.
    std::int32_t Number() const { return Index; }
    std::int32_t VoiceNumber() const { return Voice; }
};

struct ScoreDocument {
    Json Title;
    std::vector<ScoreMeasure> Measures;
    std::vector<ScoreItem> Items; // in time order

    // Throws FormatError for malformed JSON, a value of the wrong type or
    // nesting deeper than MaxDepth.
    static ScoreDocument FromJson(const QString& json);
    static ScoreDocument FromJson(const std::string& json);
    static constexpr int MaxDepth = 256;

    // The absolute value of the first measure's first tempo mark's text as a
    // whole number, or 100 when there is none or it is 0. Throws FormatError
    // for a text that is not a whole number and std::overflow_error for the
    // smallest 32-bit number.
    int FirstTempoMarkNumber() const;
};

// Records of the page's description that the application does not place.
struct ScoreRecordA {
    std::optional<std::int32_t> Number;
    Json Name;
    Json Text;
    Json Link;
};
struct ScoreRecordB {};
struct ScoreRecordC {
    Json First;
    Json Second;
    Json Third;
};
struct IntPairFlag {
    std::int32_t First = 0;
    std::int32_t Second = 0;
    bool Flag = false;
};
struct IntValue {
    std::int32_t Value = 0;
};

class JsonHelper {
public:
    // Compact JSON of the document, keys in declaration order.
    static std::string ToJson(const ScoreDocument& document);
    static Json ToJsonValue(const ScoreDocument& document);
    static Json ToJsonValue(const NoteSpelling& spelling);
    // Throws FormatError like ScoreDocument::FromJson.
    static NoteSpelling SpellingFromJson(const Json& json);
};

} // namespace Clavern
