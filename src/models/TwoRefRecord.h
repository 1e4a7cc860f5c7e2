#pragma once

#include <QVariant>

namespace Clavern {

// A plain pair of values.
struct TwoRefRecord {
    QVariant First;
    QVariant Second;
};

} // namespace Clavern
