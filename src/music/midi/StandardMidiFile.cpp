#include "music/midi/StandardMidiFile.h"

#include "music/midi/LargeLists.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace Clavern::Midi {

namespace {

std::string Hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += digits[(value >> 4) & 0xF];
    s += digits[value & 0xF];
    return s;
}

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

// Thrown inside the parser of a track cut off by the end of the file, where
// the data ends inside an event.
struct CutOff {
    std::size_t EventStart;
};

// Parses one MTrk body [begin, end) of data; offsets in errors are from the
// start of the file. A track cut off by the end of the file (cutOff) keeps
// its complete events and reports where its last, partial event began.
class TrackParser {
public:
    TrackParser(const std::uint8_t* data, std::size_t begin, std::size_t end, bool cutOff = false)
        : data_(data), p_(begin), end_(end), cutOff_(cutOff) {}

    Track Parse() {
        Track track;
        try {
            ParseEvents(track);
        } catch (const CutOff& c) {
            partialAt_ = c.EventStart;
        }
        // The reserve was a bound; give back only a large excess (copying the
        // list costs more than a little unused room).
        if (track.Events.capacity() - track.Events.size() > track.Events.size() / 4) track.Events.shrink_to_fit();
        return track;
    }

    // Where the partial event of a cut-off track began, or 0 for none.
    std::size_t PartialAt() const { return partialAt_; }

private:
    void ParseEvents(Track& track) {
        // The shortest event (delta and one running-status data byte) takes
        // two bytes, so this never reserves more than the input justifies.
        track.Events.reserve((end_ - p_) / 3 + 1);
        std::uint8_t running = 0;
        std::uint64_t pending = 0; // ticks of skipped events, carried to the next
        while (p_ < end_) {
            eventStart_ = p_;
            const std::uint64_t delta = pending + ReadVarLen("a delta time");
            // A delta time with no event at the end of a track: a writer's
            // slip that loses nothing.
            if (p_ >= end_) {
                if (cutOff_) throw CutOff{eventStart_};
                break;
            }
            const std::size_t at = p_;
            const std::uint8_t b = data_[p_];
            TrackEvent ev;
            ev.Delta = std::uint32_t(std::min<std::uint64_t>(delta, std::numeric_limits<std::uint32_t>::max()));
            if (b == MetaStatus) {
                if (p_ + 1 >= end_) EndsInside("track ends inside a meta event", p_);
                const std::uint8_t type = data_[p_ + 1];
                p_ += 2;
                ev.Value = MetaStatus | (std::uint32_t(type) << 8);
                ev.Extra = ReadPayload(track, "meta event");
                track.Events.push_back(ev);
                pending = 0;
                if (type == MetaEndOfTrack) break; // anything after it is ignored
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                ++p_;
                ev.Value = b;
                ev.Extra = ReadPayload(track, b == 0xF0 ? "SysEx event" : "escaped SysEx event");
                track.Events.push_back(ev);
                pending = 0;
                continue;
            }
            if (b > 0xF0) {
                // System common and real-time messages have no place in a
                // file; skip them with their data bytes and keep their time.
                const std::size_t length = (b == 0xF2) ? 2 : (b == 0xF1 || b == 0xF3) ? 1 : 0;
                ++p_;
                for (std::size_t i = 0; i < length; ++i) {
                    if (p_ >= end_) EndsInside("track ends inside a system message", at);
                    if (data_[p_] & 0x80) throw MidiFileError("data byte expected, found " + Hex(data_[p_]), p_);
                    ++p_;
                }
                pending = delta;
                continue;
            }
            std::uint8_t status;
            if (b & 0x80) {
                status = b;
                running = b;
                ++p_;
            } else {
                if (!running) throw MidiFileError("data byte " + Hex(b) + " without a running status", p_);
                status = running;
            }
            const int type = status & 0xF0;
            const std::size_t count = (type == 0xC0 || type == 0xD0) ? 1 : 2;
            if (end_ - p_ < count) EndsInside("track ends inside a channel message", at);
            std::uint32_t value = status;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t d = data_[p_ + i];
                if (d & 0x80) throw MidiFileError("data byte expected, found " + Hex(d), p_ + i);
                value |= std::uint32_t(d) << (8 * (i + 1));
            }
            p_ += count;
            ev.Value = value;
            track.Events.push_back(ev);
            pending = 0;
        }
    }

    [[noreturn]] void EndsInside(const std::string& what, std::size_t offset) const {
        if (cutOff_) throw CutOff{eventStart_};
        throw MidiFileError(what, offset);
    }

    std::uint32_t ReadVarLen(const char* what) {
        // The common cases of one and two bytes here, the rest in a call.
        if (end_ - p_ >= 2) {
            const std::uint8_t b0 = data_[p_];
            if (!(b0 & 0x80)) {
                p_ += 1;
                return b0;
            }
            const std::uint8_t b1 = data_[p_ + 1];
            if (!(b1 & 0x80)) {
                p_ += 2;
                return (std::uint32_t(b0 & 0x7F) << 7) | b1;
            }
        }
        return ReadLongVarLen(what);
    }

    std::uint32_t ReadLongVarLen(const char* what) {
        std::uint32_t value = 0;
        const std::size_t start = p_;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= end_) EndsInside(std::string("track ends inside ") + what, start);
            const std::uint8_t b = data_[p_++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw MidiFileError(std::string(what) + " is longer than four bytes", start);
    }

    std::uint32_t ReadPayload(Track& track, const char* what) {
        const std::size_t at = p_;
        const std::uint32_t length = ReadVarLen("a length");
        if (length > end_ - p_)
            EndsInside(std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of its track", at);
        track.Extras.push_back(std::make_shared<const std::vector<std::uint8_t>>(data_ + p_, data_ + p_ + length));
        p_ += length;
        return std::uint32_t(track.Extras.size());
    }

    const std::uint8_t* data_;
    std::size_t p_;
    std::size_t end_;
    bool cutOff_;
    std::size_t eventStart_ = 0;
    std::size_t partialAt_ = 0;
};

void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
    if (value > 0x0FFFFFFF) throw std::invalid_argument("delta time or length above 0x0FFFFFFF");
    std::uint8_t buf[4];
    int n = 0;
    buf[n++] = value & 0x7F;
    while ((value >>= 7) != 0) buf[n++] = std::uint8_t(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buf[--n]);
}

__extension__ using Wide = unsigned __int128;

// Converts ticks to milliseconds through one tempo map. A time is kept as an
// exact fraction, Numerator(tick) / denominator, and floored once when it
// becomes milliseconds, so no part of it is rounded on its own. For ticks per
// quarter note the numerator counts microseconds times the division and each
// tick of a segment adds its tempo; SMPTE divisions have one fixed step.
class TempoMap {
public:
    struct Change {
        std::uint64_t Tick;
        std::uint32_t Tempo; // microseconds per quarter note
    };

    TempoMap(std::uint16_t division, std::vector<Change> changes) {
        if (division & 0x8000) {
            const int fps = -static_cast<std::int8_t>(division >> 8);
            const std::uint64_t perFrame = division & 0xFF;
            // 29 stands for 30000/1001 frames per second.
            const std::uint32_t step = fps == 29 ? 1001 : 1000;
            denominator_ = (fps == 29 ? 30 : std::uint64_t(fps)) * perFrame;
            Start(step);
            return;
        }
        denominator_ = std::uint64_t(division) * 1000;
        Start(500000);
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.Tick < b.Tick; });
        for (const Change& c : changes) {
            Segment& last = segments_.back();
            if (c.Tick == last.Tick) {
                last.Step = c.Tempo;
                last.Room = (limit_ - last.Start) / c.Tempo;
                continue;
            }
            const std::uint64_t start = Advance(last, c.Tick);
            segments_.push_back({c.Tick, start, c.Tempo, (limit_ - start) / c.Tempo});
        }
    }

    // The exact time of a tick, saturated at Limit(). Ticks must not
    // decrease between calls (a cursor walks the segments).
    std::uint64_t Numerator(std::uint64_t tick) {
        while (cursor_ + 1 < segments_.size() && segments_[cursor_ + 1].Tick <= tick) ++cursor_;
        return Advance(segments_[cursor_], tick);
    }
    std::uint64_t Limit() const { return limit_; }

    // Whole milliseconds of a numerator, rounded down.
    std::int32_t Milliseconds(std::uint64_t numerator) const {
        if (numerator >= limit_) return std::numeric_limits<std::int32_t>::max();
        // numerator / denominator_ by a multiplication: the estimate is the
        // quotient or one less, as the reciprocal is rounded down.
        std::uint64_t q = std::uint64_t(Wide(numerator) * reciprocal_ >> 64);
        if (numerator - q * denominator_ >= denominator_) ++q;
        return std::int32_t(std::min<std::uint64_t>(q, std::numeric_limits<std::int32_t>::max()));
    }

private:
    struct Segment {
        std::uint64_t Tick;
        std::uint64_t Start; // the numerator at Tick
        std::uint32_t Step;  // added per tick
        std::uint64_t Room;  // ticks after Tick before the numerator reaches the limit
    };

    void Start(std::uint32_t step) {
        // Past this the time is beyond what a message can hold; the limit is
        // below 2^56, so no sum of two times overflows.
        limit_ = (std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1) * denominator_;
        reciprocal_ = ~std::uint64_t(0) / denominator_;
        segments_.push_back({0, 0, step, limit_ / step});
    }

    std::uint64_t Advance(const Segment& s, std::uint64_t tick) const {
        const std::uint64_t ticks = tick - s.Tick;
        return ticks >= s.Room ? limit_ : s.Start + ticks * s.Step;
    }

    std::vector<Segment> segments_;
    std::size_t cursor_ = 0;
    std::uint64_t denominator_ = 1;
    std::uint64_t reciprocal_ = 0;
    std::uint64_t limit_ = 0;
};

std::uint32_t TempoOf(const Track& track, const TrackEvent& e) {
    if ((e.Value & 0xFFFF) != (MetaStatus | (MetaTempo << 8)) || !e.Extra) return 0;
    const auto& d = *track.Extras[e.Extra - 1];
    if (d.size() < 3) return 0;
    const std::uint32_t tempo = (std::uint32_t(d[0]) << 16) | (std::uint32_t(d[1]) << 8) | d[2];
    return tempo;
}

// Adds the track's tempo changes to out.
void CollectTempos(const Track& track, std::vector<TempoMap::Change>& out) {
    std::uint64_t tick = 0;
    for (const TrackEvent& e : track.Events) {
        tick += e.Delta;
        if (e.Extra)
            if (const std::uint32_t tempo = TempoOf(track, e)) out.push_back({tick, tempo});
    }
}

std::int32_t ClampDelta(std::uint64_t d) {
    return std::int32_t(std::min<std::uint64_t>(d, std::uint64_t(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

void Track::Add(std::uint32_t delta, const MidiEvent& event) {
    TrackEvent e{delta, event.Value, 0};
    if (event.ExtraData) {
        Extras.push_back(event.ExtraData);
        e.Extra = std::uint32_t(Extras.size());
    }
    Events.push_back(e);
}

MidiFile ReadStandardMidiFile(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 4 || std::memcmp(data, "MThd", 4) != 0)
        throw MidiFileError("not a Standard MIDI File (no MThd header)", 0);
    if (size < 14) throw MidiFileError("file ends inside the header", size);
    const std::uint32_t headerLength = Be32(data + 4);
    if (headerLength < 6) throw MidiFileError("header chunk of " + std::to_string(headerLength) + " bytes is too short", 4);
    if (headerLength > size - 8) throw MidiFileError("header chunk runs past the end of the file", 4);

    MidiFile file;
    file.Format = Be16(data + 8);
    const std::uint16_t trackCount = Be16(data + 10);
    file.Division = Be16(data + 12);
    if (file.Format > 2) throw MidiFileError("unknown format " + std::to_string(file.Format), 8);
    if (file.IsSmpte()) {
        const int fps = -static_cast<std::int8_t>(file.Division >> 8);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || (file.Division & 0xFF) == 0)
            throw MidiFileError("invalid SMPTE division", 12);
    } else if (file.Division == 0) {
        throw MidiFileError("division of zero ticks per quarter note", 12);
    }

    std::size_t pos = 8 + std::size_t(headerLength);
    file.Tracks.reserve(std::min<std::size_t>(trackCount, (size - pos) / 8));
    auto fewerTracks = [&] {
        return "file ends before track " + std::to_string(file.Tracks.size() + 1) + " of " + std::to_string(trackCount);
    };
    while (file.Tracks.size() < trackCount) {
        // A file that ends cleanly after fewer tracks than its header counts
        // keeps the tracks it has.
        if (pos == size && !file.Tracks.empty()) {
            file.Warnings.push_back(fewerTracks() + " at byte " + std::to_string(pos));
            break;
        }
        if (size - pos < 8) throw MidiFileError(fewerTracks(), pos);
        const std::uint32_t length = Be32(data + pos + 4);
        const std::size_t body = pos + 8;
        const bool isTrack = std::memcmp(data + pos, "MTrk", 4) == 0;
        if (length > size - body) {
            if (!isTrack)
                throw MidiFileError("chunk of " + std::to_string(length) + " bytes runs past the end of the file",
                                    pos + 4);
            // A file cut off inside its last track keeps that track's complete
            // events.
            TrackParser parser(data, body, size, true);
            file.Tracks.push_back(parser.Parse());
            const std::size_t partial = parser.PartialAt();
            file.Warnings.push_back("track " + std::to_string(file.Tracks.size()) + " of " +
                                    std::to_string(length) + " bytes is cut off by the end of the file" +
                                    (partial ? ", its last event lost" : "") + " at byte " +
                                    std::to_string(partial ? partial : size));
            if (file.Tracks.size() < trackCount) file.Warnings.push_back(fewerTracks() + " at byte " + std::to_string(size));
            break;
        }
        if (isTrack) file.Tracks.push_back(TrackParser(data, body, body + length).Parse());
        // Chunks of other kinds are skipped, as the format asks.
        pos = body + length;
    }
    return file;
}

std::vector<std::uint8_t> WriteStandardMidiFile(const MidiFile& file) {
    if (file.Format < 0 || file.Format > 2) throw std::invalid_argument("format must be 0, 1 or 2");
    if (file.Tracks.size() > 0xFFFF) throw std::invalid_argument("too many tracks");
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    out.push_back(0);
    out.push_back(std::uint8_t(file.Format));
    out.push_back(std::uint8_t(file.Tracks.size() >> 8));
    out.push_back(std::uint8_t(file.Tracks.size()));
    out.push_back(std::uint8_t(file.Division >> 8));
    out.push_back(std::uint8_t(file.Division));

    for (const Track& track : file.Tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const std::size_t lengthAt = out.size() - 4;
        bool ended = false;
        for (std::size_t i = 0; i < track.Events.size() && !ended; ++i) {
            const TrackEvent& e = track.Events[i];
            const std::uint8_t status = std::uint8_t(e.Value);
            const std::uint8_t d1 = std::uint8_t(e.Value >> 8);
            const std::uint8_t d2 = std::uint8_t(e.Value >> 16);
            PutVarLen(out, e.Delta);
            if (status == MetaStatus || status == 0xF0 || status == 0xF7) {
                static const std::vector<std::uint8_t> none;
                const auto& payload = e.Extra ? *track.Extras.at(e.Extra - 1) : none;
                out.push_back(status);
                if (status == MetaStatus) out.push_back(d1);
                PutVarLen(out, std::uint32_t(payload.size()));
                out.insert(out.end(), payload.begin(), payload.end());
                ended = status == MetaStatus && d1 == MetaEndOfTrack;
                continue;
            }
            if (status < 0x80 || status > 0xEF)
                throw std::invalid_argument("cannot write status byte " + Hex(status));
            if ((d1 | d2) & 0x80) throw std::invalid_argument("data byte above 127");
            out.push_back(status);
            out.push_back(d1);
            const int type = status & 0xF0;
            if (type != 0xC0 && type != 0xD0) out.push_back(d2);
        }
        if (!ended) out.insert(out.end(), {0, MetaStatus, MetaEndOfTrack, 0});
        const std::size_t length = out.size() - lengthAt - 4;
        if (length > 0xFFFFFFFFu) throw std::invalid_argument("track too long");
        for (int i = 0; i < 4; ++i) out[lengthAt + i] = std::uint8_t(length >> (24 - 8 * i));
    }
    return out;
}

std::vector<TimedMidiMessage> PlayThrough(const MidiFile& file) {
    std::vector<TimedMidiMessage> out;
    std::size_t total = 0;
    for (const Track& t : file.Tracks) total += t.Events.size();
    ReserveLarge(out, total);

    auto emit = [&out](const Track& track, std::size_t i, std::size_t trackIndex, std::uint64_t delta, std::int32_t ms) {
        const TrackEvent& e = track.Events[i];
        TimedMidiMessage& m = out.emplace_back();
        m.DeltaTime = ClampDelta(delta);
        m.Event.Value = e.Value;
        if (e.Extra) m.Event.ExtraData = track.Extras[e.Extra - 1];
        m.Group = std::uint8_t(std::min<std::size_t>(trackIndex, 255));
        m.TimeMs = ms;
    };

    if (file.Format == 2) {
        // One song after another: each track has its own tempo map and starts
        // where the previous one ended.
        std::uint64_t offset = 0; // the end of the tracks before, as a numerator of the maps
        for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
            const Track& track = file.Tracks[t];
            std::vector<TempoMap::Change> changes;
            CollectTempos(track, changes);
            TempoMap map(file.Division, std::move(changes));
            std::uint64_t tick = 0;
            std::uint64_t time = 0;
            for (std::size_t i = 0; i < track.Events.size(); ++i) {
                tick += track.Events[i].Delta;
                time = map.Numerator(tick);
                emit(track, i, t, track.Events[i].Delta, map.Milliseconds(offset + time));
            }
            offset = std::min(offset + time, map.Limit());
        }
        return out;
    }

    std::vector<TempoMap::Change> changes;
    for (const Track& t : file.Tracks) CollectTempos(t, changes);
    TempoMap map(file.Division, std::move(changes));
    if (file.Tracks.empty()) return out;

    // Merge by (tick, track) in a tournament tree: each track is a leaf with
    // the tick of its next event (a finished track never wins), each inner
    // node keeps the loser of its match. After a track plays, only the
    // matches on its way up to the root are played again, without branches
    // that depend on the song.
    const std::size_t tracks = file.Tracks.size();
    std::size_t leaves = 1;
    while (leaves < tracks) leaves *= 2;
    constexpr std::uint64_t Finished = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> tick(leaves, Finished);
    std::vector<std::size_t> index(leaves, 0);
    for (std::size_t t = 0; t < tracks; ++t)
        if (!file.Tracks[t].Events.empty()) tick[t] = file.Tracks[t].Events[0].Delta;
    auto before = [&tick](std::uint32_t a, std::uint32_t b) {
        return tick[a] < tick[b] || (tick[a] == tick[b] && a < b);
    };
    std::vector<std::uint32_t> loser(leaves);
    {
        std::vector<std::uint32_t> winner(2 * leaves);
        for (std::size_t n = 0; n < leaves; ++n) winner[leaves + n] = std::uint32_t(n);
        for (std::size_t n = leaves - 1; n >= 1; --n) {
            const std::uint32_t a = winner[2 * n], b = winner[2 * n + 1];
            const bool aWins = before(a, b);
            winner[n] = aWins ? a : b;
            loser[n] = aWins ? b : a;
        }
        loser[0] = winner[1];
    }
    std::uint64_t previous = 0;
    for (std::size_t left = total; left > 0; --left) {
        std::uint32_t t = loser[0]; // the winner of the whole tree
        const Track& track = file.Tracks[t];
        const std::uint64_t now = tick[t];
        emit(track, index[t], t, now - previous, map.Milliseconds(map.Numerator(now)));
        previous = now;
        if (++index[t] < track.Events.size()) // a tick saturates below Finished
            tick[t] = now + std::min<std::uint64_t>(track.Events[index[t]].Delta, Finished - 1 - now);
        else
            tick[t] = Finished;
        // A tie goes to the left subtree (the lower tracks): the other track
        // wins a tie only when t comes up from the right.
        for (std::size_t c = leaves + t; c > 1; c /= 2) {
            const std::uint32_t other = loser[c / 2];
            const std::uint64_t a = tick[other], b = tick[t];
            const std::uint32_t otherWins = std::uint32_t(a < b) | (std::uint32_t(a == b) & std::uint32_t(c & 1));
            // Selects by mask: a branch here would be mispredicted half the time.
            const std::uint32_t swap = (t ^ other) & (0u - otherWins);
            loser[c / 2] = other ^ swap;
            t ^= swap;
        }
        loser[0] = t;
    }
    return out;
}

} // namespace Clavern::Midi
