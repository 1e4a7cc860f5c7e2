#pragma once
// Reading a score file for the page: plain MusicXML or a compressed (.mxl)
// archive, decoded to text and handed over in chunks of lines.

#include "models/ScoreModel.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/Async.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <stop_token>

namespace Clavern::ScoreFiles {

// The archive's description of its content, never a score itself.
inline const QString ContainerEntry = QStringLiteral("META-INF/container.xml");
// The largest score text taken out of an archive.
inline constexpr qint64 MaxEntrySize = qint64(64) << 20;
inline constexpr int LinesPerChunk = 100000;

// The bytes start with a zip local file header. Fewer than four bytes throw
// std::invalid_argument.
bool IsCompressedScore(QByteArrayView header);

// The score text of a file: an archive's score entry (the one its container
// names, else the first entry ending in .musicxml or .xml), or the bytes
// themselves; decoded by its byte order mark (UTF-8 without one, invalid
// bytes replaced). A damaged archive, an archive without a score and an
// entry larger than MaxEntrySize throw FormatError.
QString ReadScoreText(const QByteArray& bytes);

// The text cut after every `linesPerChunk` lines; line ends stay where they
// are, so the chunks joined give the text back.
QStringList SplitIntoChunks(const QString& text, int linesPerChunk = LinesPerChunk);

// Reads the stream whole (on a worker thread), then sends the text to the
// page: begin, one append per chunk, end. The page renders it afterwards and
// signals score-shown or score-cleared. A null stream throws
// std::invalid_argument.
Task<> LoadScoreContentAsync(ScoreScriptBridge& bridge, QIODevice* stream);

// A score load stopped by its token.
class LoadCancelled : public std::runtime_error {
public:
    LoadCancelled() : std::runtime_error("the score load was cancelled") {}
};

// The page's description of the score it shows, read on a worker thread;
// nothing when the page shows none. Malformed JSON throws FormatError; a
// stop requested before the script or before the reading throws
// LoadCancelled.
Task<std::optional<ScoreDocument>> BuildScoreDocumentAsync(ScoreScriptBridge& bridge, std::stop_token token);

} // namespace Clavern::ScoreFiles
