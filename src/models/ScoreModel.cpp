/*
 * Converts the score page's JSON into ScoreDocument records and back, using nlohmann's ordered
 * JSON. Parse reads the text with a nesting limit; then one Read overload per type fills a record,
 * handing each child a path such as "$.Measures[2].Number" so that every FormatError names where
 * the bad value sits. Record checks that a value is an object, and Field reads one key when
 * present, leaving defaults elsewhere. The Write overloads mirror the readers, emitting keys in
 * declaration order, with empty optionals and null texts written as JSON null so they read back
 * the same.
 */
#include "models/ScoreModel.h"

#include "utilities/FormatError.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace Clavern {

namespace {

// Never returns, so callers need no value after it; the message ends with the JSON type found, for
// example "found string".
[[noreturn]] void Fail(const std::string& path, const char* expected, const Json& j) {
    throw FormatError("score JSON: " + path + ": expected " + expected + ", found " + j.type_name());
}

// ---- reading -------------------------------------------------------------

void Read(const Json& j, std::int32_t& out, const std::string& path) {
    // Three number kinds are told apart: signed integers, unsigned integers and floats, each
    // range-checked against 32 bits.
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // nlohmann reports unsigned values as integers too, so they are sent on to the next branch.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        const auto v = j.get<std::int64_t>();
        if (v < lo || v > hi) Fail(path, "a 32-bit whole number", j);
        out = std::int32_t(v);
    } else if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        // An unsigned value cannot be below the range, so only the top is checked: 2147483648
        // fails.
        if (v > std::uint64_t(hi)) Fail(path, "a 32-bit whole number", j);
        out = std::int32_t(v);
    } else if (j.is_number_float()) {
        const double v = j.get<double>();
        // Written as a negation so NaN, for which both comparisons are false, fails too; trunc
        // refuses fractions, so 3.0 reads as 3 and 3.5 fails.
        if (!(v >= lo && v <= hi) || std::trunc(v) != v) Fail(path, "a 32-bit whole number", j);
        out = std::int32_t(v);
    } else {
        Fail(path, "a whole number", j);
    }
}

void Read(const Json& j, bool& out, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "true or false", j);
    out = j.get<bool>();
}

void Read(const Json& j, double& out, const std::string& path) {
    // Integers are accepted and converted to double.
    if (!j.is_number()) Fail(path, "a number", j);
    out = j.get<double>();
}

void Read(const Json& j, QString& out, const std::string& path) {
    // JSON null gives a null QString, which Write turns back into null; an empty string gives an
    // empty, non-null one.
    if (j.is_null()) {
        out = QString();
        return;
    }
    if (!j.is_string()) Fail(path, "a text", j);
    out = QString::fromStdString(j.get_ref<const std::string&>());
}

// Raw values are kept as they are, of any type.
void Read(const Json& j, Json& out, const std::string&) { out = j; }

// Declared first because the readers call each other recursively: a ScoreNote holds an optional
// ScoreTie, which holds ScoreNotes.
template <typename T>
void Read(const Json& j, std::optional<T>& out, const std::string& path);
template <typename T>
void Read(const Json& j, std::vector<T>& out, const std::string& path);
void Read(const Json& j, ScoreValue& out, const std::string& path);
void Read(const Json& j, ScorePitch& out, const std::string& path);
void Read(const Json& j, ScoreTie& out, const std::string& path);
void Read(const Json& j, ScoreNote& out, const std::string& path);
void Read(const Json& j, ScoreRepeatMark& out, const std::string& path);
void Read(const Json& j, ScoreDynamicsMark& out, const std::string& path);
void Read(const Json& j, ScoreMetronome& out, const std::string& path);
void Read(const Json& j, ScoreTempoMark& out, const std::string& path);
void Read(const Json& j, ScoreMeasure& out, const std::string& path);
void Read(const Json& j, ScoreItem& out, const std::string& path);
void Read(const Json& j, NoteSpelling& out, const std::string& path);

template <typename T>
void Read(const Json& j, std::optional<T>& out, const std::string& path) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    // out is assigned only after the inner read succeeds, so a failing read leaves its earlier
    // value.
    T value{};
    Read(j, value, path);
    out = std::move(value);
}

// A null list reads as an empty one.
template <typename T>
void Read(const Json& j, std::vector<T>& out, const std::string& path) {
    // Cleared first so the list holds only what this input gives.
    out.clear();
    if (j.is_null()) return;
    if (!j.is_array()) Fail(path, "a list", j);
    // Each element gets its own path, for example "$.Items[3]".
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) Read(j[i], out[i], path + "[" + std::to_string(i) + "]");
}

// Unknown keys are ignored; a missing key keeps the default.
template <typename T>
void Field(const Json& object, const char* key, T& out, const std::string& path) {
    const auto it = object.find(key);
    // The key is appended to the path, so "$" and "Measures" give "$.Measures".
    if (it != object.end()) Read(*it, out, path + "." + key);
}

// A record is an object; null gives the default record.
bool Record(const Json& j, const std::string& path) {
    // Returning false lets each reader keep the defaults it has just set.
    if (j.is_null()) return false;
    if (!j.is_object()) Fail(path, "an object", j);
    return true;
}

void Read(const Json& j, ScoreValue& out, const std::string& path) {
    // Reset first so a null record or a missing key leaves the default, not a value from an
    // earlier use of out.
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Numerator", out.Numerator, path);
    Field(j, "Denominator", out.Denominator, path);
    Field(j, "Dots", out.Dots, path);
    Field(j, "Value", out.Value, path);
}

void Read(const Json& j, ScorePitch& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Step", out.Step, path);
    Field(j, "Alter", out.Alter, path);
    Field(j, "Number", out.Number, path);
    Field(j, "Text", out.Text, path);
}

void Read(const Json& j, ScoreTie& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Type", out.Type, path);
    Field(j, "Placement", out.Placement, path);
    Field(j, "Notes", out.Notes, path);
    Field(j, "IsStart", out.IsStart, path);
}

void Read(const Json& j, ScoreNote& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Pitch", out.Pitch, path);
    Field(j, "Duration", out.Duration, path);
    Field(j, "Staff", out.Staff, path);
    Field(j, "IsRest", out.IsRest, path);
    Field(j, "Offset", out.Offset, path);
    Field(j, "Tie", out.Tie, path);
}

void Read(const Json& j, ScoreRepeatMark& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Endings", out.Endings, path);
    Field(j, "Times", out.Times, path);
    Field(j, "Direction", out.Direction, path);
}

void Read(const Json& j, ScoreDynamicsMark& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Kind", out.Kind, path);
    Field(j, "Velocity", out.Velocity, path);
    Field(j, "Offset", out.Offset, path);
    Field(j, "Staff", out.Staff, path);
}

void Read(const Json& j, ScoreMetronome& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "PerMinute", out.PerMinute, path);
    Field(j, "BeatUnit", out.BeatUnit, path);
    Field(j, "Dots", out.Dots, path);
}

void Read(const Json& j, ScoreTempoMark& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Offset", out.Offset, path);
    Field(j, "Metronome", out.Metronome, path);
    Field(j, "Placement", out.Placement, path);
    Field(j, "Text", out.Text, path);
}

void Read(const Json& j, ScoreMeasure& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Index", out.Index, path);
    Field(j, "Number", out.Number, path);
    Field(j, "Label", out.Label, path);
    Field(j, "RepeatMarks", out.RepeatMarks, path);
    Field(j, "Barline", out.Barline, path);
    Field(j, "EndsRepeat", out.EndsRepeat, path);
    Field(j, "StartsSystem", out.StartsSystem, path);
    Field(j, "StartsPage", out.StartsPage, path);
    Field(j, "IsImplicit", out.IsImplicit, path);
    Field(j, "DynamicsMarks", out.DynamicsMarks, path);
    Field(j, "Directions", out.Directions, path);
    Field(j, "Words", out.Words, path);
    Field(j, "TempoMarks", out.TempoMarks, path);
}

void Read(const Json& j, ScoreItem& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Notes", out.Notes, path);
    Field(j, "MeasureIndex", out.MeasureIndex, path);
    Field(j, "Index", out.Index, path);
    Field(j, "Voice", out.Voice, path);
    // Number and VoiceNumber are read-only views: ignored when read.
}

void Read(const Json& j, NoteSpelling& out, const std::string& path) {
    out = {};
    if (!Record(j, path)) return;
    Field(j, "Accidental", out.Accidental, path);
    Field(j, "Step", out.Step, path);
    Field(j, "Octave", out.Octave, path);
    Field(j, "ExtraNumber", out.ExtraNumber, path);
    Field(j, "ExtraValue", out.ExtraValue, path);
}

// ---- writing -------------------------------------------------------------

Json Write(std::int32_t v) { return v; }
Json Write(bool v) { return v; }
Json Write(double v) { return v; }
// Matches the text reader: a null QString becomes JSON null.
Json Write(const QString& v) { return v.isNull() ? Json() : Json(v.toStdString()); }
template <typename T>
Json Write(const std::optional<T>& v);
template <typename T>
Json Write(const std::vector<T>& v);
Json Write(const ScoreValue& v);
Json Write(const ScorePitch& v);
Json Write(const ScoreTie& v);
Json Write(const ScoreNote& v);
Json Write(const ScoreRepeatMark& v);
Json Write(const ScoreDynamicsMark& v);
Json Write(const ScoreMetronome& v);
Json Write(const ScoreTempoMark& v);
Json Write(const ScoreMeasure& v);
Json Write(const ScoreItem& v);

template <typename T>
Json Write(const std::optional<T>& v) {
    // An empty optional becomes null, which the optional reader turns back into an empty one.
    return v ? Write(*v) : Json();
}
template <typename T>
Json Write(const std::vector<T>& v) {
    // Starting from an explicit array makes an empty list write as [] rather than null.
    Json array = Json::array();
    for (const T& item : v) array.push_back(Write(item));
    return array;
}

Json Write(const ScoreValue& v) {
    return Json{{"Numerator", v.Numerator}, {"Denominator", v.Denominator}, {"Dots", v.Dots}, {"Value", v.Value}};
}
Json Write(const ScorePitch& v) {
    // Step, Alter and Text are raw JSON and go out unchanged; Number goes through Write so an
    // empty one becomes null.
    return Json{{"Step", v.Step}, {"Alter", v.Alter}, {"Number", Write(v.Number)}, {"Text", v.Text}};
}
Json Write(const ScoreTie& v) {
    return Json{{"Type", v.Type}, {"Placement", v.Placement}, {"Notes", Write(v.Notes)}, {"IsStart", v.IsStart}};
}
Json Write(const ScoreNote& v) {
    return Json{{"Pitch", Write(v.Pitch)},   {"Duration", Write(v.Duration)}, {"Staff", Write(v.Staff)},
                {"IsRest", Write(v.IsRest)}, {"Offset", Write(v.Offset)},     {"Tie", Write(v.Tie)}};
}
Json Write(const ScoreRepeatMark& v) {
    return Json{{"Endings", Write(v.Endings)}, {"Times", v.Times}, {"Direction", v.Direction}};
}
Json Write(const ScoreDynamicsMark& v) {
    return Json{{"Kind", Write(v.Kind)}, {"Velocity", Write(v.Velocity)}, {"Offset", Write(v.Offset)},
                {"Staff", Write(v.Staff)}};
}
Json Write(const ScoreMetronome& v) {
    return Json{{"PerMinute", v.PerMinute}, {"BeatUnit", Write(v.BeatUnit)}, {"Dots", v.Dots}};
}
Json Write(const ScoreTempoMark& v) {
    return Json{{"Offset", Write(v.Offset)}, {"Metronome", Write(v.Metronome)}, {"Placement", v.Placement},
                {"Text", Write(v.Text)}};
}
Json Write(const ScoreMeasure& v) {
    // operator[] turns the null value into an object, and ordered_json keeps the keys in the order
    // they are set here.
    Json j;
    j["Index"] = v.Index;
    j["Number"] = v.Number;
    j["Label"] = v.Label;
    j["RepeatMarks"] = Write(v.RepeatMarks);
    j["Barline"] = v.Barline;
    j["EndsRepeat"] = v.EndsRepeat;
    j["StartsSystem"] = v.StartsSystem;
    j["StartsPage"] = v.StartsPage;
    j["IsImplicit"] = v.IsImplicit;
    j["DynamicsMarks"] = Write(v.DynamicsMarks);
    j["Directions"] = v.Directions;
    j["Words"] = v.Words;
    j["TempoMarks"] = Write(v.TempoMarks);
    return j;
}
Json Write(const ScoreItem& v) {
    // Number and VoiceNumber are written from Index and Voice although the reader ignores them.
    return Json{{"Notes", Write(v.Notes)}, {"MeasureIndex", v.MeasureIndex}, {"Index", v.Index},
                {"Number", v.Number()},    {"Voice", v.Voice},               {"VoiceNumber", v.VoiceNumber()}};
}

Json Parse(const std::string& text) {
    // Deeply nested input would exhaust the stack while converting.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t, Json&) {
        // The parser calls this for each event with its nesting depth; throwing here stops parsing
        // once MaxDepth is exceeded.
        if (depth > ScoreDocument::MaxDepth)
            throw FormatError("score JSON: nested deeper than " + std::to_string(ScoreDocument::MaxDepth) +
                              " levels");
        // Returning true keeps every parsed value in the result.
        return true;
    };
    try {
        return Json::parse(text, limitDepth);
    } catch (const nlohmann::json::exception& e) {
        // nlohmann's parse errors become FormatError with the same prefix as the other messages.
        throw FormatError(std::string("score JSON: ") + e.what());
    }
}

} // namespace

ScoreDocument ScoreDocument::FromJson(const QString& json) { return FromJson(json.toStdString()); }

ScoreDocument ScoreDocument::FromJson(const std::string& json) {
    const Json root = Parse(json);
    // A root that is not an object, such as a list, fails with the path "$".
    if (!root.is_object()) Fail("$", "an object", root);
    ScoreDocument document;
    // A missing key keeps the default: a null Title and empty lists.
    Field(root, "Title", document.Title, "$");
    Field(root, "Measures", document.Measures, "$");
    Field(root, "Items", document.Items, "$");
    return document;
}

// Traces: " -120 " trims to -120 and gives 120; "0" gives 0 and so 100; an empty text gives 100;
// "12a" throws FormatError.
int ScoreDocument::FirstTempoMarkNumber() const {
    int result = 0;
    if (!Measures.empty() && Measures.front().TempoMarks && !Measures.front().TempoMarks->empty()) {
        const QString& text = Measures.front().TempoMarks->front().Text;
        if (!text.isEmpty()) {
            bool ok = false;
            const int value = text.trimmed().toInt(&ok, 10);
            if (!ok) throw FormatError("tempo mark '" + text.toStdString() + "' is not a whole number");
            // Negating the smallest int would overflow, so it is refused before the sign is
            // dropped.
            if (value == std::numeric_limits<int>::min())
                throw std::overflow_error("tempo mark " + text.toStdString() + " has no positive value");
            result = value < 0 ? -value : value;
        }
    }
    return result > 0 ? result : 100;
}

// dump() without an indent gives compact text.
std::string JsonHelper::ToJson(const ScoreDocument& document) { return ToJsonValue(document).dump(); }

Json JsonHelper::ToJsonValue(const ScoreDocument& document) {
    // Title goes out as the raw JSON it was read as.
    return Json{{"Title", document.Title}, {"Measures", Write(document.Measures)}, {"Items", Write(document.Items)}};
}

Json JsonHelper::ToJsonValue(const NoteSpelling& s) {
    // Every field is optional, so an empty one is written as null.
    return Json{{"Accidental", Write(s.Accidental)}, {"Step", Write(s.Step)}, {"Octave", Write(s.Octave)},
                {"ExtraNumber", Write(s.ExtraNumber)}, {"ExtraValue", Write(s.ExtraValue)}};
}

NoteSpelling JsonHelper::SpellingFromJson(const Json& json) {
    NoteSpelling spelling;
    // A null value gives a default spelling; any other non-object throws FormatError at "$".
    Read(json, spelling, "$");
    return spelling;
}

} // namespace Clavern
