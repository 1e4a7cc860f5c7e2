#pragma once
// Reads the SFZ subset the application uses: <region> headers and the eight
// region opcodes sample, lokey, hikey, pitch_keycenter, volume, tune,
// loop_start and loop_end, one opcode per line.

#include "music/SfzRegion.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace Clavern {

class SfzParser {
public:
    // Regions in file order. Throws std::invalid_argument for a null stream
    // and FormatError for an opcode value that is not a number.
    static std::vector<SfzRegion> Parse(QIODevice* stream);

    // The application resource of that name, or null when there is none.
    static std::unique_ptr<QIODevice> OpenResource(const QString& name);
    // Resource name of an instrument file: "Clavern.Resources.Instruments."
    // and the file name with each '/' made a full stop.
    static QString ResourceName(const QString& fileName);
};

} // namespace Clavern
