#pragma once
// Per-part drawing states of the 3D keyboard's repeated parts (keys, hammers,
// dampers), kept in lists under a family name so any animation can change
// them and the drawing reads them.

#include "framework/math/Math.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Clavern::Scene {

struct PartState {
    float Alpha = 1.0f;
    Matrix Transform = Matrix::Identity();
    // Translation applied first to the part's world matrix.
    Vector3 Offset = Vector3::Zero();

    // Alpha and transform back to their start values; the offset stays.
    void Reset() {
        Alpha = 1.0f;
        Transform = Matrix::Identity();
    }
};

// A name that was never registered.
class KeyNotFoundError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class PartStateRegistry {
public:
    // The registry the scene uses.
    static PartStateRegistry& Default();

    // Stores count new states under the name (replacing an earlier list).
    void Register(std::string_view name, int count);
    // Throws std::invalid_argument for an empty name, KeyNotFoundError for an
    // unregistered one and std::out_of_range for an index outside the list.
    PartState& Get(std::string_view name, int index);
    float GetAlpha(std::string_view name, int index) { return Get(name, index).Alpha; }
    Matrix GetTransform(std::string_view name, int index) { return Get(name, index).Transform; }
    // Resets every state of the name; an unregistered name does nothing.
    void Reset(std::string_view name);
    void Clear() { parts_.clear(); }

private:
    std::map<std::string, std::vector<PartState>, std::less<>> parts_;
};

} // namespace Clavern::Scene
