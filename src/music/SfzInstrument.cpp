/*
 * Builds a lookup from each key to the SFZ region that plays it, from a definition parsed out of
 * an application resource. Load opens the resource, parses it and hands the region list to
 * FromRegions, which fixes the key bounds and fills the map. GetRegion and SampleNames then read
 * that map.
 */
#include "music/SfzInstrument.h"

#include "music/SfzParser.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace Clavern {

SfzInstrument::SfzInstrument(std::map<int, SfzRegion> regions, std::uint16_t lowestKey,
                             std::uint16_t highestKey)
    : regions_(std::move(regions)), lowestKey_(lowestKey), highestKey_(highestKey) {}

SfzInstrument SfzInstrument::Load(const QString& resourceName) {
    const auto stream = SfzParser::OpenResource(resourceName);
    return FromRegions(SfzParser::Parse(stream.get()));
}

SfzInstrument SfzInstrument::FromRegions(const std::vector<SfzRegion>& regions) {
    if (regions.empty()) throw std::logic_error("SFZ definition has no region");
    // A bound of 0 counts as unset and falls back to the other bound, so lokey=60 with no hikey
    // covers only key 60.
    auto low = [](const SfzRegion& r) { return r.LoKey != 0 ? r.LoKey : r.HiKey; };
    auto high = [](const SfzRegion& r) { return r.HiKey != 0 ? r.HiKey : r.LoKey; };
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (const SfzRegion& r : regions) {
        lowest = std::min(lowest, low(r));
        highest = std::max(highest, high(r));
    }
    // The key bounds are kept as 16-bit numbers; anything else would wrap.
    if (lowest < 0 || highest > 65535)
        throw std::out_of_range("SFZ keys " + std::to_string(lowest) + " to " + std::to_string(highest) +
                                " are outside 0..65535");
    std::map<int, SfzRegion> map;
    // Every key from lowest to highest takes the first region in file order that covers it. For
    // example, regions 36–40 and 38–45 give keys 36–40 from the first and 41–45 from the second,
    // and keys in a gap get no entry.
    for (int key = lowest; key <= highest; ++key) {
        for (const SfzRegion& r : regions) {
            if (low(r) <= key && key <= high(r)) {
                map.emplace(key, r);
                break;
            }
        }
    }
    return SfzInstrument(std::move(map), std::uint16_t(lowest), std::uint16_t(highest));
}

const SfzRegion& SfzInstrument::GetRegion(int key) const {
    const auto it = regions_.find(key);
    if (it == regions_.end()) throw std::out_of_range("no SFZ region for key " + std::to_string(key));
    return it->second;
}

QStringList SfzInstrument::SampleNames() const {
    QStringList names;
    std::set<QString> seen;
    // The map walks keys in ascending order, and the set keeps only each sample's first
    // appearance.
    for (const auto& [key, region] : regions_)
        if (seen.insert(region.Sample).second) names.append(region.Sample);
    return names;
}

QString SfzInstrument::AssemblyName() { return QStringLiteral("Clavern"); }

QString SfzInstrument::ResourcePath(const QString& fileName) {
    if (fileName.isNull()) return QString();
    QString name = fileName;
    name.replace(u'/', u'.').replace(u'\\', u'.');
    return AssemblyName() + u'.' + name;
}

} // namespace Clavern
