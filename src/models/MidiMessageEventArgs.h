#pragma once

#include "models/MidiEvent.h"

namespace Clavern {

// One MIDI event received from a device.
class MidiMessageEventArgs {
public:
    explicit MidiMessageEventArgs(MidiEvent event) : event_(std::move(event)) {}
    const MidiEvent& Event() const { return event_; }

private:
    MidiEvent event_;
};

} // namespace Clavern
