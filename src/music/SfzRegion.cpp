/*
 * Gives SfzRegion its hash and its display text.
 */
#include "music/SfzRegion.h"

#include <QHash>

#include <charconv>

namespace Clavern {

namespace {
// Shortest text that reads back as the same float, whatever the locale.
QString Decimal(float v) {
    char buffer[64];
    // to_chars writes the shortest form that reads back as the same float, well within 64
    // characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}
} // namespace

std::size_t SfzRegion::Hash() const {
    // Fields are joined without separators, so keys 1 and 23 hash like keys 12 and 3; operator==
    // still tells such regions apart.
    const QString text = (Sample.isNull() ? QString() : Sample) + QString::number(LoKey) +
                         QString::number(HiKey) + QString::number(PitchKeyCenter) + Decimal(Volume) +
                         QString::number(Tune) + QString::number(LoopStart) + QString::number(LoopEnd);
    return qHash(text);
}

QString SfzRegion::ToString() const {
    return Sample + QStringLiteral(" (keys ") + QString::number(LoKey) + QStringLiteral(" to ") +
           QString::number(HiKey) + QStringLiteral(")");
}

} // namespace Clavern
