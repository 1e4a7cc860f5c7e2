/*
 * Turns XML note lists into note names, keyboard key records, or a timed strike and release of
 * keys. Each public function loads the text with LoadXmlDocument and walks the elements selected
 * by NotePath. ParseScoreNotes skips notes it cannot read, while ReadCursorKeys and
 * PlayCursorNotesAsync throw FormatError on any missing or malformed field. The Try wrappers turn
 * such exceptions into a logged warning and an empty optional. PlayCursorNotesAsync parses
 * everything first, strikes all keys, waits on a worker, then releases according to releaseMode.
 */
#include "practice/CursorNotes.h"

#include "music/MusicTheory.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/FormatError.h"
#include "utilities/Log.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Clavern::CursorNotes {

namespace {

// Every parse error goes through here, so messages share the "cursor notes: " prefix and the
// FormatError type that the Try wrappers catch.
[[noreturn]] void Fail(const std::string& message) { throw FormatError("cursor notes: " + message); }

// A whole 32-bit number, nothing else (surrounding white space allowed).
std::optional<int> StrictInt(const char* text) {
    // Base-10 conversion fails on fractions, trailing text or values beyond int range, so "3.5" or
    // "12abc" give nullopt.
    QByteArray t = QByteArray(text).trimmed();
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<bool> StrictBool(const char* text) {
    // Case-insensitive, so " TRUE " and "False" are accepted; anything else gives nullopt.
    const QByteArray t = QByteArray(text).trimmed().toLower();
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

std::optional<double> StrictNumber(const char* text) {
    const QByteArray t = QByteArray(text).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Non-finite results are refused, so callers only ever get finite values.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

int RequireInt(const pugi::xml_node& parent, const char* path) {
    // The path may name nested elements such as "length/numerator"; the first match is used.
    const pugi::xml_node node = parent.first_element_by_path(path);
    if (!node) Fail(std::string("a note has no ") + path);
    const auto value = StrictInt(node.child_value());
    if (!value) Fail(std::string(path) + " '" + node.child_value() + "' is not a whole number");
    return *value;
}

double RequireNumber(const pugi::xml_node& parent, const char* path) {
    const pugi::xml_node node = parent.first_element_by_path(path);
    if (!node) Fail(std::string("a note has no ") + path);
    const auto value = StrictNumber(node.child_value());
    if (!value) Fail(std::string(path) + " '" + node.child_value() + "' is not a number");
    return *value;
}

bool IsRest(const pugi::xml_node& note) {
    const pugi::xml_node rest = note.child("rest");
    if (!rest) Fail("a note has no rest flag");
    const auto value = StrictBool(rest.child_value());
    if (!value) Fail(std::string("rest flag '") + rest.child_value() + "' is not true or false");
    return *value;
}

} // namespace

std::unique_ptr<pugi::xml_document> LoadXmlDocument(const QString& text) {
    auto document = std::make_unique<pugi::xml_document>();
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result result = document->load_buffer(utf8.constData(), size_t(utf8.size()));
    if (!result) Fail(std::string("not XML: ") + result.description() + " at " + std::to_string(result.offset));
    return document;
}

ScoreNoteNames ParseScoreNotes(const QString& text, int nameStyle) {
    // Only a null string takes this shortcut; empty but non-null text is still parsed and fails in
    // LoadXmlDocument.
    if (text.isNull()) return {QStringLiteral(""), QStringLiteral("")};
    const auto document = LoadXmlDocument(text);
    QStringList upper, lower;
    for (const pugi::xpath_node& selected : document->select_nodes(NotePath)) {
        const pugi::xml_node note = selected.node();
        const pugi::xml_node pitch = note.child("pitch");
        // Unlike ReadCursorKeys, pitchless notes, rests and notes with unreadable fields are
        // skipped instead of failing the whole parse.
        if (!pitch) continue;
        const auto rest = StrictBool(note.child("rest").child_value());
        if (!rest || *rest) continue;
        const auto step = StrictInt(pitch.child("step").child_value());
        const auto accidental = StrictInt(pitch.child("accidental").child_value());
        const auto octave = StrictInt(pitch.child("octave").child_value());
        const auto staff = StrictInt(note.child("staff").child_value());
        if (!step || !accidental || !octave || !staff) continue;
        const QString name = MusicTheory::FormatNoteName(*step, *accidental, *octave, nameStyle);
        (*staff == 1 ? lower : upper).append(name);
    }
    return {upper.join(ScoreScriptTexts::Separator), lower.join(ScoreScriptTexts::Separator)};
}

std::vector<PracticeNoteRecord> ReadCursorKeys(const QString& text) {
    const auto document = LoadXmlDocument(text);
    std::vector<PracticeNoteRecord> records;
    for (const pugi::xpath_node& selected : document->select_nodes(NotePath)) {
        const pugi::xml_node note = selected.node();
        const int staff = RequireInt(note, "staff");
        // The length fields are only validated here, so a note lacking them fails the whole read.
        RequireInt(note, "length/numerator");
        RequireInt(note, "length/denominator");
        if (IsRest(note)) continue;
        // Pitch number minus 9 gives the key index: 48 gives key 39, which PlayCursorNotesAsync
        // sends as MIDI note 60. No range check is made here.
        records.emplace_back(RequireInt(note, "pitch/number") - 9, staff);
    }
    return records;
}

std::optional<ScoreNoteNames> TryParseScoreNotes(const QString& text, int nameStyle, const char* caller) {
    try {
        return ParseScoreNotes(text, nameStyle);
    } catch (const std::exception& e) {
        qCWarning(lcScore).noquote() << caller << ": note names not read:" << e.what();
        return std::nullopt;
    }
}

std::optional<std::vector<PracticeNoteRecord>> TryReadCursorKeys(const QString& text, const char* caller) {
    try {
        return ReadCursorKeys(text);
    } catch (const std::exception& e) {
        qCWarning(lcScore).noquote() << caller << ": cursor keys not read:" << e.what();
        return std::nullopt;
    }
}

int FixedTempoWaitMs(double numerator, double denominator) {
    // Duration at a fixed 90 beats per minute with a quarter note as the beat: 1/4 gives 666.67
    // ms, cast down to 666; 1/2 gives 1333.
    const double ms = 60.0 / 90.0 * 1000.0 * ((numerator / denominator) / 0.25);
    // A zero denominator gives an infinity or NaN, mapped to the largest int so it never lowers
    // the shortest wait.
    if (!std::isfinite(ms)) return std::numeric_limits<int>::max();
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined.
    return int(std::clamp(ms, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

Task<> PlayCursorNotesAsync(QString text, int releaseMode, IPianoScene& scene, IMidiOutput& output,
                            std::shared_ptr<IClock> clock) {
    struct Struck {
        int key;
        int staff;
    };
    // The wait is the shortest note length, capped at 2000 ms; with no notes it stays 2000.
    int wait = 2000;
    std::vector<Struck> struck;
    {
        // The inner scope frees the parsed document before the first suspension, so it is not held
        // across the wait.
        const auto document = LoadXmlDocument(text);
        for (const pugi::xpath_node& selected : document->select_nodes(NotePath)) {
            const pugi::xml_node note = selected.node();
            // The start value must be present and numeric, or the whole play fails before any key
            // is struck.
            RequireNumber(note, "start/value");
            const double numerator = RequireInt(note, "length/numerator");
            const double denominator = RequireInt(note, "length/denominator");
            wait = std::min(wait, FixedTempoWaitMs(numerator, denominator));
            // Rests still shorten the wait, since their length is read before this check.
            if (IsRest(note)) continue;
            const int key = RequireInt(note, "pitch/number") - 9;
            if (key < 0 || key > 87) continue; // outside the keyboard: nothing to strike
            // The staff is read only after the range check, so an off-keyboard note without a
            // staff is not an error.
            struck.push_back({key, RequireInt(note, "staff")});
        }
    }
    for (const Struck& s : struck) {
        scene.MarkKey(s.key, s.staff);
        // Adding 21 maps keys 0 to 87 onto MIDI notes 21 to 108, struck at velocity 64 on channel
        // 0.
        output.NoteOn(std::uint8_t(s.key + 21), 64, 0);
    }
    // A zero or negative wait skips the worker hop and releases at once.
    if (wait > 0) {
        // The shared clock is captured by value, so it stays alive while the worker sleeps.
        auto sleep = [clock, wait] {
            WaitToken token;
            clock->WaitFor(std::chrono::milliseconds(wait), token);
        };
        co_await RunOnWorker(std::move(sleep));
    }
    // Mode 1 releases display and sound, 3 only the display, 2 only the sound; other values leave
    // everything held.
    if (releaseMode == 1 || releaseMode == 3)
        for (const Struck& s : struck) scene.ReleaseKey(s.key);
    if (releaseMode == 1 || releaseMode == 2)
        for (const Struck& s : struck) output.NoteOff(std::uint8_t(s.key + 21), 0);
}

} // namespace Clavern::CursorNotes
