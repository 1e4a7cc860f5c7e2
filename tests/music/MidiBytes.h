/*
 * Builds Standard MIDI File bytes for tests. Header gives MThd, length 6, then big-endian format,
 * track count and division. TrackChunk prefixes a body with MTrk and its 32-bit big-endian length.
 * Smf joins a header that counts the bodies with one chunk per body, in order.
 */
#pragma once
// Builds Standard MIDI File bytes by hand for the tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ClavernTest {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec Header(int format, int tracks, std::uint16_t division) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, std::uint8_t(format), std::uint8_t(tracks >> 8),
            std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)};
}

inline ByteVec TrackChunk(const ByteVec& body) {
    ByteVec out{'M', 'T', 'r', 'k', std::uint8_t(body.size() >> 24), std::uint8_t(body.size() >> 16),
                std::uint8_t(body.size() >> 8), std::uint8_t(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline ByteVec Smf(int format, std::uint16_t division, std::initializer_list<ByteVec> bodies) {
    ByteVec out = Header(format, int(bodies.size()), division);
    for (const ByteVec& b : bodies) {
        ByteVec chunk = TrackChunk(b);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

} // namespace ClavernTest
