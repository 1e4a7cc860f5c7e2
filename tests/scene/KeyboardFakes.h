#pragma once
// A keyboard recorder that logs its calls, for the 3D keyboard's tests.

#include "support/NullRecorder.h"

#include <functional>
#include <string>
#include <vector>

namespace ClavernTest {

class LoggingKeyboardRecorder : public Clavern::Testing::NullRecorder {
public:
    // Each call as text ("note on 39 64", "sustain 64", ...).
    std::function<void(const std::string&)> OnCall;
    std::vector<std::string> Calls;

    void NoteOn(int key, std::uint8_t velocity) override {
        Log("note on " + std::to_string(key) + " " + std::to_string(velocity));
    }
    void NoteOff(int key) override { Log("note off " + std::to_string(key)); }
    void Sustain(std::uint8_t value) override { Log("sustain " + std::to_string(value)); }
    void Sostenuto(std::uint8_t value) override { Log("sostenuto " + std::to_string(value)); }
    void Soft(std::uint8_t value) override { Log("soft " + std::to_string(value)); }
    void Record(const Clavern::MidiEvent&) override { Log("event"); }

private:
    void Log(const std::string& call) {
        Calls.push_back(call);
        if (OnCall) OnCall(call);
    }
};

} // namespace ClavernTest
