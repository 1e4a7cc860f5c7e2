/*
 * Implements IKeyboardRecorder with no state for tests that need a recorder but check nothing it
 * keeps. Every input call is ignored, State gives 0, IsActive gives false, Elapsed gives zero, and
 * SaveAsync completes at once with an empty byte array.
 */
#pragma once
// A keyboard recorder that keeps nothing.

#include "models/IKeyboardRecorder.h"

namespace Clavern::Testing {

class NullRecorder : public IKeyboardRecorder {
public:
    void NoteOn(int, std::uint8_t) override {}
    void NoteOff(int) override {}
    void Sustain(std::uint8_t) override {}
    void Sostenuto(std::uint8_t) override {}
    void Soft(std::uint8_t) override {}
    void Record(const MidiEvent&) override {}
    void Start() override {}
    void Stop() override {}
    void Reset() override {}
    void Clear() override {}
    int State() const override { return 0; }
    bool IsActive() const override { return false; }
    std::chrono::milliseconds Elapsed() const override { return {}; }
    Task<QByteArray> SaveAsync() override { co_return QByteArray(); }
};

} // namespace Clavern::Testing
