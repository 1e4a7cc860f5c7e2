/*
 * Keeps named lists of part states: Register creates or replaces a list, Get checks the name and
 * index before handing out a reference, and Reset restores a whole list.
 */
#include "scene/PartStateRegistry.h"

namespace Clavern::Scene {

PartStateRegistry& PartStateRegistry::Default() {
    // One function-local instance, created on first use.
    static PartStateRegistry registry;
    return registry;
}

void PartStateRegistry::Register(std::string_view name, int count) {
    if (name.empty()) throw std::invalid_argument("A part family needs a name");
    if (count < 0) throw std::out_of_range("A part family cannot have a negative count");
    // Registering a name again replaces its vector, so references from earlier Get calls for that
    // name become invalid; a count of 0 makes a list on which every Get throws.
    parts_.insert_or_assign(std::string(name), std::vector<PartState>(static_cast<std::size_t>(count)));
}

PartState& PartStateRegistry::Get(std::string_view name, int index) {
    if (name.empty()) throw std::invalid_argument("A part family needs a name");
    if (index < 0) throw std::out_of_range("Part index " + std::to_string(index) + " is negative");
    // The transparent comparator lets the string_view be looked up without building a std::string.
    auto it = parts_.find(name);
    if (it == parts_.end()) throw KeyNotFoundError("No part family '" + std::string(name) + "' is registered");
    auto& states = it->second;
    if (static_cast<std::size_t>(index) >= states.size())
        throw std::out_of_range("Part index " + std::to_string(index) + " is beyond the " +
                                std::to_string(states.size()) + " parts of '" + std::string(name) + "'");
    return states[static_cast<std::size_t>(index)];
}

void PartStateRegistry::Reset(std::string_view name) {
    auto it = parts_.find(name);
    if (it == parts_.end()) return;
    for (auto& state : it->second) state.Reset();
}

} // namespace Clavern::Scene
