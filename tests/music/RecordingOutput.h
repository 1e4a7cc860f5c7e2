/*
 * Stands in for a MIDI output in tests by turning each call into a short text entry, such as "on
 * 60 100 0", and appending it to a log guarded by one mutex. Every routed call goes through Add,
 * which checks the failure prefix and appends under the lock, then wakes any thread blocked in
 * WaitForEntries. Tests read a copy of the log with Log, empty it with ClearLog, and use FailOn to
 * make chosen calls throw. The reverb members keep no state: the level always reads 0 and setting
 * or applying it does nothing.
 */
#pragma once
// An IMidiOutput that writes every call into a log the tests can wait on.

#include "models/IMidiOutput.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ClavernTest {

class RecordingOutput : public Clavern::IMidiOutput {
public:
    void Add(const std::string& entry) {
        {
            std::lock_guard lock(mutex_);
            // rfind with position 0 is a starts-with test, and an empty prefix turns failure off.
            // A matching entry throws before it is appended, so it never reaches the log: after
            // FailOn("on 62"), NoteOn(62, ...) throws while "on 60 100 0" is still logged.
            if (!failOn_.empty() && entry.rfind(failOn_, 0) == 0) throw std::runtime_error("output failed");
            log_.push_back(entry);
        }
        // Waiters are notified after the lock is released, so a woken waiter does not block at
        // once on a mutex that is still held.
        cv_.notify_all();
    }
    std::vector<std::string> Log() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so callers can compare it after the lock is released while other threads
        // keep appending.
        return log_;
    }
    void ClearLog() {
        std::lock_guard lock(mutex_);
        log_.clear();
    }
    // Throws from the first call whose entry starts with prefix.
    void FailOn(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        failOn_ = prefix;
    }
    bool WaitForEntries(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups and gives false if the timeout passes with
        // fewer than n entries. Because ClearLog empties the log, n counts only the entries made
        // since the last clear.
        return cv_.wait_for(lock, timeout, [&] { return log_.size() >= n; });
    }

    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override {
        Add("on " + std::to_string(note) + " " + std::to_string(velocity) + " " + std::to_string(channel));
    }
    void NoteOff(std::uint8_t note, std::uint8_t channel) override {
        Add("off " + std::to_string(note) + " " + std::to_string(channel));
    }
    void ControlChange(std::uint8_t controller, std::uint8_t value, std::uint8_t channel) override {
        Add("cc " + std::to_string(controller) + " " + std::to_string(value) + " " + std::to_string(channel));
    }
    void Sustain(std::uint8_t value) override { Add("sustain " + std::to_string(value)); }
    void Sostenuto(std::uint8_t value) override { Add("sostenuto " + std::to_string(value)); }
    void Soft(std::uint8_t value) override { Add("soft " + std::to_string(value)); }
    void SustainOn(bool on) override { Add(on ? "sustain on" : "sustain off"); }
    void SostenutoOn(bool on) override { Add(on ? "sostenuto on" : "sostenuto off"); }
    void SoftOn(bool on) override { Add(on ? "soft on" : "soft off"); }
    void AllSoundOff() override { Add("all sound off"); }
    void ResetAllControllers() override { Add("reset controllers"); }
    int ReverbLevel() const override { return 0; }
    void SetReverbLevel(int) override {}
    void ApplyReverb() override {}

private:
    // Mutable so that the const Log can still lock it.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> log_;
    std::string failOn_;
};

} // namespace ClavernTest
