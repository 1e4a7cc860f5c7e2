#pragma once
// Run-time member access by name for the classes that tweens animate. C++ has
// no reflection, so each animated class registers its public properties (in
// order) and fields once, each with its name, exact type, getter and setter,
// and names its registered base classes. Binding a tween looks the member up
// here by the object's run-time type, then through that type's bases.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Clavern::Tweening {

// One registered member. Get and Set take the object as a pointer to the class
// that registered it and the value as a pointer to a value of exactly Type.
struct MemberInfo {
    std::string Name;
    std::type_index Type;
    std::function<void(const void* object, void* value)> Get;
    std::function<void(void* object, const void* value)> Set;

    template <typename T>
    bool HasType() const { return Type == std::type_index(typeid(T)); }

    template <typename T>
    T GetValue(const void* object) const {
        T value{};
        Get(object, &value);
        return value;
    }
    template <typename T>
    void SetValue(void* object, const T& value) const { Set(object, &value); }
};

// A registered base class of a registered class, with the step from a
// pointer to the class to a pointer to that base inside it.
struct BaseClass {
    std::type_index Type;
    void* (*ToBase)(void* object);
};

struct TypeMembers {
    std::vector<MemberInfo> Properties;
    std::vector<MemberInfo> Fields;
    std::vector<BaseClass> Bases;
};

// Matches member names exactly, case-sensitively.
class MemberNameMatcher {
public:
    explicit MemberNameMatcher(std::string_view name) : name_(name) {}
    bool MatchesProperty(const MemberInfo& property) const { return property.Name == name_; }
    bool MatchesField(const MemberInfo& field) const { return field.Name == name_; }

private:
    std::string_view name_;
};

// Collects the members of class C; the registry takes them when the builder
// is committed.
template <typename C>
class ClassMembers {
public:
    // A property of exactly type T with a getter and a setter, each a member
    // function of C or a callable taking the object.
    template <typename T, typename Getter, typename Setter>
    ClassMembers& Property(std::string name, Getter getter, Setter setter) {
        members_.Properties.push_back(MemberInfo{
            std::move(name), std::type_index(typeid(T)),
            [getter](const void* object, void* value) {
                *static_cast<T*>(value) = std::invoke(getter, *static_cast<const C*>(object));
            },
            [setter](void* object, const void* value) {
                std::invoke(setter, *static_cast<C*>(object), *static_cast<const T*>(value));
            }});
        return *this;
    }

    // A public data member; its declared type is the member's exact type.
    template <typename T>
    ClassMembers& Field(std::string name, T C::*field) {
        members_.Fields.push_back(MemberInfo{
            std::move(name), std::type_index(typeid(T)),
            [field](const void* object, void* value) {
                *static_cast<T*>(value) = static_cast<const C*>(object)->*field;
            },
            [field](void* object, const void* value) {
                static_cast<C*>(object)->*field = *static_cast<const T*>(value);
            }});
        return *this;
    }

    // A base class whose registered members C has too. C++ cannot list a
    // class's bases at run time, so a class names the registered ones.
    template <typename B>
    ClassMembers& Inherits() {
        static_assert(std::is_base_of_v<B, C>, "Inherits names a base class");
        members_.Bases.push_back(BaseClass{std::type_index(typeid(B)), [](void* object) -> void* {
                                               return static_cast<B*>(static_cast<C*>(object));
                                           }});
        return *this;
    }

    TypeMembers Take() { return std::move(members_); }

private:
    TypeMembers members_;
};

class MemberRegistry {
public:
    // The registry the tweens bind through.
    static MemberRegistry& Default();

    // Stores (or replaces) the member table of class C.
    template <typename C>
    void Register(ClassMembers<C> members) {
        Register(std::type_index(typeid(C)), members.Take());
    }
    void Register(std::type_index type, TypeMembers members);

    // The table of a type, or null; the table is shared so it stays valid
    // when the type is registered again.
    std::shared_ptr<const TypeMembers> Find(std::type_index type) const;

    // The table of a type and those of its registered bases, the class
    // itself first and then each base (depth first, in the order named),
    // each with the object's address as that class.
    struct Level {
        std::shared_ptr<const TypeMembers> Members;
        void* Object;
    };
    std::vector<Level> Chain(std::type_index type, void* object) const;

    void Clear();

private:
    mutable std::mutex mutex_;
    std::map<std::type_index, std::shared_ptr<const TypeMembers>> types_;
};

// The run-time type of an object and the pointer to its most-derived object,
// which registered accessors expect.
template <typename C>
std::pair<std::type_index, void*> RuntimeObject(C& object) {
    if constexpr (std::is_polymorphic_v<C>)
        return {std::type_index(typeid(object)), dynamic_cast<void*>(&object)};
    else
        return {std::type_index(typeid(C)), static_cast<void*>(&object)};
}

} // namespace Clavern::Tweening
