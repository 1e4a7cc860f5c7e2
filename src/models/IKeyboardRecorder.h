#pragma once
// Records what the user plays, for saving as a Standard MIDI File.

#include "models/MidiEvent.h"
#include "utilities/Async.h"
#include "utilities/Event.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>

namespace Clavern {

class IKeyboardRecorder {
public:
    virtual ~IKeyboardRecorder() = default;

    // key 0..87 records note key + 21.
    virtual void NoteOn(int key, std::uint8_t velocity) = 0;
    virtual void NoteOff(int key) = 0;
    virtual void Sustain(std::uint8_t value) = 0;
    virtual void Sostenuto(std::uint8_t value) = 0;
    virtual void Soft(std::uint8_t value) = 0;
    virtual void Record(const MidiEvent& event) = 0;

    // From idle (after Reset or Clear) a new, empty take; after Stop the take goes on.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    virtual void Clear() = 0;
    virtual int State() const = 0;
    virtual bool IsActive() const = 0;
    virtual std::chrono::milliseconds Elapsed() const = 0;
    virtual Task<QByteArray> SaveAsync() = 0;

    Event<> StateChanged;
};

} // namespace Clavern
