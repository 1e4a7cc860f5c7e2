/*
 * Reads an SFZ definition line by line into a list of regions. Lines before the first region
 * header are skipped. Each opcode line sets one field of the region being built, with numbers
 * converted through ParseInt or ParseFloat, which throw FormatError on bad text. OpenResource and
 * ResourceName locate definitions among the application's Qt resources.
 */
#include "music/SfzParser.h"

#include "utilities/FormatError.h"
#include "utilities/Log.h"

#include <QFile>

#include <stdexcept>

namespace Clavern {

namespace {

std::int32_t ParseInt(const QString& opcode, const QString& value) {
    bool ok = false;
    // The text is trimmed first; empty text, non-digits or a value beyond int range all fail.
    const int result = value.trimmed().toInt(&ok, 10);
    if (!ok)
        throw FormatError("SFZ opcode " + opcode.toStdString() + ": '" + value.toStdString() +
                          "' is not a whole number");
    return result;
}

float ParseFloat(const QString& opcode, const QString& value) {
    bool ok = false;
    // QString::toFloat always reads a full stop as the decimal separator.
    const float result = value.trimmed().toFloat(&ok);
    if (!ok)
        throw FormatError("SFZ opcode " + opcode.toStdString() + ": '" + value.toStdString() +
                          "' is not a number");
    return result;
}

} // namespace

std::vector<SfzRegion> SfzParser::Parse(QIODevice* stream) {
    if (!stream) throw std::invalid_argument("stream: is null");
    bool seenHeader = false, headerPending = false, firstRegion = true;
    SfzRegion current;
    std::vector<SfzRegion> result;
    while (!stream->atEnd()) {
        QString line = QString::fromUtf8(stream->readLine());
        if (line.endsWith(u'\n')) line.chop(1);
        if (line.endsWith(u'\r')) line.chop(1);
        qCDebug(lcAudio).noquote() << "sfz:" << line;
        if (line.isEmpty()) continue;
        // The header match ignores case and surrounding spaces.
        if (line.trimmed().toLower() == u"<region>") {
            headerPending = true;
            seenHeader = true;
            continue;
        }
        if (!seenHeader) continue;
        if (headerPending) {
            // The previous region ends at the first line after the next header.
            if (!firstRegion) result.push_back(current);
            firstRegion = false;
            current = SfzRegion();
            headerPending = false;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines with no '=' or with nothing before it are skipped, as are unknown opcodes below. A
        // repeated opcode keeps its last value.
        if (eq <= 0) continue;
        const QString opcode = line.left(eq).trimmed().toLower();
        if (opcode.isEmpty()) continue;
        // The value is not trimmed here: sample keeps it as written, while the number parsers trim
        // their own input.
        const QString value = line.mid(eq + 1);
        if (opcode == u"sample")
            current.Sample = value;
        else if (opcode == u"lokey")
            current.LoKey = ParseInt(opcode, value);
        else if (opcode == u"hikey")
            current.HiKey = ParseInt(opcode, value);
        else if (opcode == u"pitch_keycenter")
            current.PitchKeyCenter = ParseInt(opcode, value);
        else if (opcode == u"volume")
            current.Volume = ParseFloat(opcode, value);
        else if (opcode == u"tune")
            current.Tune = ParseInt(opcode, value);
        else if (opcode == u"loop_start")
            current.LoopStart = ParseInt(opcode, value);
        else if (opcode == u"loop_end")
            current.LoopEnd = ParseInt(opcode, value);
    }
    // This stores the region still open at the end, including one whose header had no lines after
    // it.
    if (seenHeader) result.push_back(current);
    return result;
}

std::unique_ptr<QIODevice> SfzParser::OpenResource(const QString& name) {
    auto file = std::make_unique<QFile>(QStringLiteral(":/") + name);
    // Qt resource paths start with ":/". An empty name, or a resource that fails to open, yields
    // null, which Parse rejects.
    if (name.isEmpty() || !file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

QString SfzParser::ResourceName(const QString& fileName) {
    QString name = fileName;
    return QStringLiteral("Clavern.Resources.Instruments.") + name.replace(u'/', u'.');
}

} // namespace Clavern
