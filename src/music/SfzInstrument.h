#pragma once
// A key map of an SFZ instrument: for each key between the lowest and the
// highest key of the definition, the first region that covers it.

#include "music/SfzRegion.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace Clavern {

class SfzInstrument {
public:
    SfzInstrument(std::map<int, SfzRegion> regions, std::uint16_t lowestKey, std::uint16_t highestKey);

    // Parses the named resource and maps its regions. Throws
    // std::invalid_argument for a missing resource, std::logic_error for a
    // definition without regions, std::out_of_range for keys outside 0..65535.
    static SfzInstrument Load(const QString& resourceName);
    // The mapping step of Load.
    static SfzInstrument FromRegions(const std::vector<SfzRegion>& regions);

    const std::map<int, SfzRegion>& Regions() const { return regions_; }
    std::uint16_t LowestKey() const { return lowestKey_; }
    void SetLowestKey(std::uint16_t key) { lowestKey_ = key; }
    std::uint16_t HighestKey() const { return highestKey_; }
    void SetHighestKey(std::uint16_t key) { highestKey_ = key; }

    // Throws std::out_of_range for a key without a region.
    const SfzRegion& GetRegion(int key) const;
    // Distinct sample names by ascending key, first occurrence kept.
    QStringList SampleNames() const;

    static QString AssemblyName();
    // Null for a null name; otherwise "Clavern." and the name with '/' and
    // '\' made full stops.
    static QString ResourcePath(const QString& fileName);

private:
    std::map<int, SfzRegion> regions_;
    std::uint16_t lowestKey_;
    std::uint16_t highestKey_;
};

} // namespace Clavern
