#include "tweening/MemberRegistry.h"

namespace Clavern::Tweening {

MemberRegistry& MemberRegistry::Default() {
    static MemberRegistry registry;
    return registry;
}

void MemberRegistry::Register(std::type_index type, TypeMembers members) {
    auto table = std::make_shared<const TypeMembers>(std::move(members));
    std::lock_guard lock(mutex_);
    types_.insert_or_assign(type, std::move(table));
}

std::shared_ptr<const TypeMembers> MemberRegistry::Find(std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = types_.find(type);
    return it == types_.end() ? nullptr : it->second;
}

void MemberRegistry::Clear() {
    std::lock_guard lock(mutex_);
    types_.clear();
}

} // namespace Clavern::Tweening
