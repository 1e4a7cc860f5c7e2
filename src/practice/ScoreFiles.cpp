/*
 * Turns score file bytes into text for the page: ReadScoreText tells an archive from plain text by
 * its first four bytes, finds the archive's score entry through libzip and decodes the bytes;
 * SplitIntoChunks cuts the text at line ends. LoadScoreContentAsync does the decoding and cutting
 * on a worker, then sends the chunks to the page in order, and BuildScoreDocumentAsync reads the
 * page's JSON description back on a worker. Archive errors become FormatError with a common
 * prefix.
 */
#include "practice/ScoreFiles.h"

#include "utilities/FormatError.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <stdexcept>

namespace Clavern::ScoreFiles {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

[[noreturn]] void Fail(const std::string& message) { throw FormatError("compressed score: " + message); }

Archive OpenArchive(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0: libzip does not free the buffer, so the bytes must outlive the archive, which
    // ScoreEntryBytes keeps within its own call.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail(message);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // A failed open leaves the source to the caller to free.
        zip_source_free(source);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail("not a readable archive (" + message + ")");
    }
    zip_error_fini(&error);
    return Archive(archive);
}

QByteArray ReadEntry(zip_t* archive, zip_int64_t index, const QString& name) {
    Entry file(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!file) Fail("cannot open " + name.toStdString() + " (" + zip_strerror(archive) + ")");
    QByteArray data;
    // Reads in 64 KiB pieces until zip_fread gives 0; a negative count is an error.
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) Fail("cannot read " + name.toStdString() + " (" + zip_file_strerror(file.get()) + ")");
        if (n == 0) break;
        // The size in the directory can lie; count what really comes out.
        if (data.size() + n > MaxEntrySize)
            Fail(name.toStdString() + " is larger than " + std::to_string(MaxEntrySize >> 20) + " MB");
        data.append(buffer, qsizetype(n));
    }
    return data;
}

bool IsScoreName(const QString& name) {
    return name != ContainerEntry && (name.endsWith(QLatin1String(".musicxml"), Qt::CaseInsensitive) ||
                                      name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive));
}

// The entry the container names as its first root file, or -1.
zip_int64_t RootFileIndex(zip_t* archive) {
    const zip_int64_t container = zip_name_locate(archive, ContainerEntry.toUtf8().constData(), 0);
    if (container < 0) return -1;
    const QByteArray text = ReadEntry(archive, container, ContainerEntry);
    pugi::xml_document document;
    if (!document.load_buffer(text.constData(), size_t(text.size()))) return -1;
    // local-name() matches rootfile in any namespace, and the first one with a full-path in
    // document order wins; a path naming no entry gives -1 from zip_name_locate.
    const auto rootfile = document.select_node("//*[local-name()='rootfile'][@full-path]");
    if (!rootfile) return -1;
    const char* path = rootfile.node().attribute("full-path").value();
    return zip_name_locate(archive, path, 0);
}

QByteArray ScoreEntryBytes(const QByteArray& bytes) {
    Archive archive = OpenArchive(bytes);
    zip_int64_t index = RootFileIndex(archive.get());
    if (index < 0) {
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        // Entries in directory order, stopping at the first score name, so of a.xml and b.musicxml
        // the one listed first is taken.
        for (zip_int64_t i = 0; i < count && index < 0; ++i) {
            const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
            if (name && IsScoreName(QString::fromUtf8(name))) index = i;
        }
    }
    if (index < 0) Fail("the archive holds no score (.musicxml or .xml)");
    const char* name = zip_get_name(archive.get(), zip_uint64_t(index), 0);
    return ReadEntry(archive.get(), index, QString::fromUtf8(name ? name : "?"));
}

QString Decode(const QByteArray& bytes) {
    // Without a recognised byte order mark the data is read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding); // skips the byte order mark, replaces invalid bytes
    QString text = decoder.decode(bytes);
    return text;
}

} // namespace

bool IsCompressedScore(QByteArrayView header) {
    if (header.size() < 4) throw std::invalid_argument("a score header needs four bytes");
    return header[0] == 'P' && header[1] == 'K' && header[2] == 0x03 && header[3] == 0x04;
}

QString ReadScoreText(const QByteArray& bytes) {
    // The size test keeps short plain files from reaching IsCompressedScore's throw.
    if (bytes.size() >= 4 && IsCompressedScore(bytes)) return Decode(ScoreEntryBytes(bytes));
    return Decode(bytes);
}

QStringList SplitIntoChunks(const QString& text, int linesPerChunk) {
    QStringList chunks;
    // A count below 1 is taken as 1, one line per chunk.
    if (linesPerChunk < 1) linesPerChunk = 1;
    qsizetype start = 0;
    int lines = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        bool end = false;
        if (c == u'\n') {
            end = true;
        } else if (c == u'\r') {
            // A \r\n pair counts as one line end and stays in one chunk; a lone \r also ends a
            // line. Example: "a\r\nb\nc" with 2 lines per chunk gives "a\r\nb\n" and "c".
            if (i + 1 < n && text.at(i + 1) == u'\n') ++i;
            end = true;
        }
        if (end && ++lines == linesPerChunk) {
            chunks.append(text.mid(start, i + 1 - start));
            start = i + 1;
            lines = 0;
        }
    }
    // Text after the last full chunk forms the last chunk; empty text gives no chunks.
    if (start < n) chunks.append(text.mid(start));
    return chunks;
}

Task<> LoadScoreContentAsync(ScoreScriptBridge& bridge, QIODevice* stream) {
    if (!stream) throw std::invalid_argument("no score stream");
    // The stream is read here on the calling thread; only decoding and cutting run on the worker.
    QByteArray bytes = stream->readAll();
    auto read = [bytes = std::move(bytes)] { return SplitIntoChunks(ReadScoreText(bytes)); };
    const QStringList chunks = co_await RunOnWorker(std::move(read));
    co_await bridge.BeginScoreTextScript();
    // Each append is awaited before the next, so the page receives the chunks in text order.
    for (const QString& chunk : chunks) {
        auto append = bridge.AppendScoreTextScript(chunk);
        co_await std::move(append);
    }
    co_await bridge.EndScoreTextScript();
}

Task<std::optional<ScoreDocument>> BuildScoreDocumentAsync(ScoreScriptBridge& bridge, std::stop_token token) {
    // Checked before the script is sent and again on the worker before the JSON is read; a stop
    // after that is not seen.
    if (token.stop_requested()) throw LoadCancelled();
    auto script = bridge.ScoreDocumentScript();
    QString json = co_await std::move(script);
    auto read = [json = std::move(json), token]() -> std::optional<ScoreDocument> {
        if (token.stop_requested()) throw LoadCancelled();
        // A null answer means the page shows no score.
        if (json.isNull()) return std::nullopt;
        return ScoreDocument::FromJson(json);
    };
    co_return co_await RunOnWorker(std::move(read));
}

} // namespace Clavern::ScoreFiles
