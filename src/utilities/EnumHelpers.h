#pragma once
// Values of an enumeration registered with Q_ENUM (or Q_ENUM_NS), in
// declaration order, and a random one of them.

#include <QMetaEnum>
#include <QRandomGenerator>

#include <stdexcept>
#include <vector>

namespace Clavern {

class EnumHelpers {
public:
    template <typename T>
    static std::vector<T> GetValues() {
        const QMetaEnum meta = QMetaEnum::fromType<T>();
        std::vector<T> values;
        values.reserve(std::size_t(meta.keyCount()));
        for (int i = 0; i < meta.keyCount(); ++i) values.push_back(static_cast<T>(meta.value(i)));
        return values;
    }

    // Throws std::logic_error for an enumeration without values.
    template <typename T>
    static T RandomValue() {
        const std::vector<T> values = GetValues<T>();
        if (values.empty()) throw std::logic_error("RandomValue: the enumeration has no values");
        return values[std::size_t(QRandomGenerator::global()->bounded(int(values.size())))];
    }
};

} // namespace Clavern
