#pragma once
// Plays a loaded Standard MIDI File into an IMidiOutput at a chosen speed.

#include "models/NoteEvent.h"
#include "models/TimedMidiMessage.h"
#include "utilities/Async.h"
#include "utilities/Event.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <vector>

namespace Clavern {

class IMidiOutput;

class IMidiSongPlayer {
public:
    using Milliseconds = std::chrono::milliseconds;
    virtual ~IMidiSongPlayer() = default;

    virtual double Speed() const = 0;
    virtual void SetSpeed(double speed) = 0;
    virtual Milliseconds Position() const = 0;
    virtual Milliseconds Duration() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual std::shared_ptr<IMidiOutput> Output() const = 0;

    virtual Task<> PlayAsync() = 0;
    virtual Task<> PauseAsync() = 0;
    virtual Task<> StopAsync() = 0;
    virtual Task<> SeekAsync(Milliseconds position) = 0;
    // Loads the bytes of a Standard MIDI File; false when they cannot be read.
    virtual Task<bool> LoadAsync(QByteArray midiFile) = 0;
    virtual std::vector<NoteEvent> GetNotesInWindow(Milliseconds from, Milliseconds window) const = 0;

    // Raised on the player's worker before each message is routed.
    Event<const TimedMidiMessage&> MessageRouted;
    // Raised on every store of IsPlaying, on the player's worker; Position is
    // already that of the new state.
    Event<> PlayingChanged;
};

} // namespace Clavern
