/*
 * Keeps one member table per registered type. Register builds a shared read-only table and stores
 * it under the mutex, replacing any earlier one. Find hands out that shared table, or null. Chain
 * uses Find to gather a type's table and those of its registered bases, each paired with the
 * object's address as that class.
 */
#include "tweening/MemberRegistry.h"

#include <algorithm>

namespace Clavern::Tweening {

MemberRegistry& MemberRegistry::Default() {
    static MemberRegistry registry;
    return registry;
}

void MemberRegistry::Register(std::type_index type, TypeMembers members) {
    // The table is built before the lock is taken, so the lock is held only for the map write.
    auto table = std::make_shared<const TypeMembers>(std::move(members));
    std::lock_guard lock(mutex_);
    types_.insert_or_assign(type, std::move(table));
}

std::shared_ptr<const TypeMembers> MemberRegistry::Find(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = types_.find(type);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<MemberRegistry::Level> MemberRegistry::Chain(std::type_index type, void* object) const {
    std::vector<Level> chain;
    std::vector<std::type_index> seen;
    // Depth first from the class itself; a base reached twice is taken once.
    auto visit = [&](auto& self, std::type_index t, void* at) -> void {
        if (std::find(seen.begin(), seen.end(), t) != seen.end()) return;
        seen.push_back(t);
        const auto members = Find(t);
        // A type without a table adds nothing, and its bases are not reached through it.
        if (!members) return;
        chain.push_back({members, at});
        // ToBase turns the pointer into the base's own address before that base's table is paired
        // with it.
        for (const BaseClass& base : members->Bases) self(self, base.Type, base.ToBase(at));
    };
    visit(visit, type, object);
    return chain;
}

void MemberRegistry::Clear() {
    std::lock_guard lock(mutex_);
    types_.clear();
}

} // namespace Clavern::Tweening
