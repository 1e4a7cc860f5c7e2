// Score files read for the page: compressed or plain, decoded, cut into
// chunks that keep their line ends, and sent as strict string literals.

#include "FakeEvaluator.h"

#include "practice/ScoreFiles.h"
#include "practice/ScriptLiteral.h"
#include "utilities/FormatError.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

// A zip archive of the given entries, in this order.
QByteArray Zip(const std::vector<std::pair<std::string, QByteArray>>& entries) {
    // The archive is built in a file because zip_open needs a path. The temporary directory, and
    // the file with it, is removed when dir goes out of scope, which happens after the bytes have
    // been read back.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("score.mxl")).toUtf8();
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create a zip");
    std::vector<QByteArray> keep; // libzip reads the data when the archive closes
    for (const auto& [name, data] : entries) {
        keep.push_back(data);
        zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        // Entries are added in the order given, and a repeated name replaces the earlier one. The
        // entry-choice cases depend on this order.
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Names music/real.musicxml as the root file, so a test can check that the container wins over an
// earlier score entry, and that a container naming an absent entry falls back.
const QByteArray container = R"(<?xml version="1.0" encoding="UTF-8"?>
<container><rootfiles><rootfile full-path="music/real.musicxml" media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>)";

// The JavaScript literal read back (it is also a JSON string).
QString ReadLiteral(const QString& literal) {
    // Brackets turn the literal into a one-element JSON array, so a bare quoted string parses.
    // Anything that is not valid JSON gives the marker text, which matches no expected value.
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    if (!doc.isArray()) return QStringLiteral("<not a literal>");
    return doc.array().at(0).toString();
}

} // namespace

// Only the local file header signature marks a compressed score, and the end-record signature does
// not. Fewer than four bytes is an error, not false.
TEST(ScoreFiles, CompressedScoresAreToldByTheirFirstBytes) {
    EXPECT_TRUE(ScoreFiles::IsCompressedScore(QByteArray("PK\x03\x04rest", 8)));
    EXPECT_FALSE(ScoreFiles::IsCompressedScore(QByteArray("<?xml version")));
    EXPECT_FALSE(ScoreFiles::IsCompressedScore(QByteArray("PK\x05\x06", 4))); // an empty archive's end record
    EXPECT_THROW(ScoreFiles::IsCompressedScore(QByteArray("PK\x03", 3)), std::invalid_argument);
}

TEST(ScoreFiles, TheArchivesScoreEntryIsChosen) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, QByteArray>> entries;
        QString text;
    } cases[] = {
        {"the container's root file, not the first score entry",
         {{"META-INF/container.xml", container}, {"music/other.xml", "<other/>"}, {"music/real.musicxml", "<real/>"}},
         QStringLiteral("<real/>")},
        {"without a container, the first score entry",
         {{"readme.txt", "hello"}, {"META-INF/container.xml", "<broken"}, {"b.XML", "<b/>"}, {"c.xml", "<c/>"}},
         QStringLiteral("<b/>")},
        {"a container naming a missing entry falls back",
         {{"META-INF/container.xml", container}, {"a.musicxml", "<a/>"}},
         QStringLiteral("<a/>")},
    };
    // b.XML wins over readme.txt and the unparsable container, so the extension match ignores
    // case. Both .xml and .musicxml count as score entries.
    for (const Case& c : cases) EXPECT_EQ(ScoreFiles::ReadScoreText(Zip(c.entries)), c.text) << c.what;
}

TEST(ScoreFiles, BadArchivesAreClearErrors) {
    const QByteArray good = Zip({{"score.xml", QByteArray(5000, 'a')}});
    QByteArray corrupt = good;
    // 5000 repeated bytes compress to a short stream, and byte 60 falls inside it. The damage then
    // shows only when the entry is read, not when the archive is opened.
    corrupt[60] = char(corrupt[60] ^ 0x55); // inside the compressed data
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"only the container", Zip({{"META-INF/container.xml", container}}), "holds no score"},
        {"no score entry", Zip({{"notes.txt", "x"}}), "holds no score"},
        {"cut short", good.left(good.size() / 2), "not a readable archive"},
        {"damaged data", corrupt, "cannot read score.xml"},
        {"a header and nothing else", QByteArray("PK\x03\x04", 4), "not a readable archive"},
    };
    for (const Case& c : cases) {
        try {
            ScoreFiles::ReadScoreText(c.bytes);
            // ADD_FAILURE rather than FAIL, so the remaining cases still run after one that throws
            // nothing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FormatError& e) {
            // Only a fragment of the message is checked, so the wording around it can change.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(ScoreFiles, AnEntryLargerThanTheCapIsRefused) {
    // The cap applies to the uncompressed size. This entry is one byte over it, yet its zip is
    // tiny, so the check cannot rely on the archive's length.
    const QByteArray huge(ScoreFiles::MaxEntrySize + 1, ' '); // compresses to almost nothing
    try {
        ScoreFiles::ReadScoreText(Zip({{"score.xml", huge}}));
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 64 MB"), std::string::npos) << e.what();
    }
    // A 1 MiB entry, well under the cap, comes back whole.
    EXPECT_EQ(ScoreFiles::ReadScoreText(Zip({{"score.xml", QByteArray(1 << 20, ' ')}})).size(), 1 << 20);
}

TEST(ScoreFiles, TextIsDecodedByItsByteOrderMark) {
    const QString text = QStringLiteral("<a>Für Elise – ♩ 𝄞</a>");
    // UTF-16 with its byte order mark, written out by hand.
    auto utf16 = [&](bool littleEndian) {
        QByteArray bytes;
        // Prepending U+FEFF writes the mark as FF FE in little-endian or FE FF in big-endian. The
        // clef is two QChars (a surrogate pair), and each one is written as two bytes; for
        // example, ü (U+00FC) becomes FC 00 in little-endian.
        for (const QChar ch : QString(QChar(0xFEFF)) + text) {
            const char16_t c = ch.unicode();
            const char high = char(c >> 8), low = char(c & 0xFF);
            bytes += littleEndian ? low : high;
            bytes += littleEndian ? high : low;
        }
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"UTF-16 little-endian", utf16(true), text},
        {"UTF-16 big-endian", utf16(false), text},
        {"invalid UTF-8", QByteArray("<a>\xC3(\xFF</a>"), QStringLiteral("<a>\uFFFD(\uFFFD</a>")},
    };
    // In the invalid case, C3 followed by '(' is an unfinished sequence and FF is never valid.
    // Each becomes one U+FFFD, and the bytes around them survive.
    for (const Case& c : cases) EXPECT_EQ(ScoreFiles::ReadScoreText(c.bytes), c.expected) << c.what;
    // The same mark-based decoding applies to text taken out of an archive.
    EXPECT_EQ(ScoreFiles::ReadScoreText(Zip({{"s.xml", utf16(true)}})), text);
}

TEST(ScoreFiles, ChunksKeepLineEnds) {
    QString text;
    // 250000 lines split at the default of 100000 lines per chunk give 100000, 100000 and 50000.
    // Joining the chunks restores the text exactly.
    for (int i = 0; i < 250000; ++i) text += QStringLiteral("<l n=\"%1\"/>\n").arg(i);
    const QStringList chunks = ScoreFiles::SplitIntoChunks(text);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].count(u'\n'), 100000);
    EXPECT_EQ(chunks[1].count(u'\n'), 100000);
    EXPECT_EQ(chunks[2].count(u'\n'), 50000);
    EXPECT_EQ(chunks.join(QString()), text);

    // With one line per chunk, \r\n, a lone \r and \n each end a line. An empty line is its own
    // chunk, and trailing text without an end still forms the last chunk.
    const QString mixed = QStringLiteral("a\r\nb\rc\n\nd");
    EXPECT_EQ(ScoreFiles::SplitIntoChunks(mixed, 1),
              (QStringList{QStringLiteral("a\r\n"), QStringLiteral("b\r"), QStringLiteral("c\n"), QStringLiteral("\n"),
                           QStringLiteral("d")}));
    // Empty text yields no chunks at all, not one empty chunk.
    EXPECT_TRUE(ScoreFiles::SplitIntoChunks(QString()).isEmpty());
}

TEST(ScoreFiles, TheScoreReachesThePageAsBeginAppendsEnd) {
    auto fake = std::make_shared<FakeEvaluator>();
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(fake);
    // Quotes, \n and \r\n in the score must survive escaping into the literal.
    const QByteArray score = "<!DOCTYPE score-partwise PUBLIC\n    \"-//Recordare//DTD\"\r\n    \"partwise.dtd\">\n<x/>";
    QBuffer buffer;
    buffer.setData(Zip({{"s.musicxml", score}}));
    buffer.open(QIODevice::ReadOnly);
    WaitFor(ScoreFiles::LoadScoreContentAsync(bridge, &buffer));
    // The short score fits in one chunk, so the page receives exactly one append between begin and
    // end.
    ASSERT_EQ(fake->scripts.size(), 3);
    EXPECT_EQ(fake->scripts[0], QStringLiteral(R"(clavern.call("beginText"))"));
    const QString prefix = QStringLiteral(R"(clavern.call("appendText", )");
    ASSERT_TRUE(fake->scripts[1].startsWith(prefix));
    // chopped(1) drops the closing parenthesis, leaving only the literal argument.
    EXPECT_EQ(ReadLiteral(fake->scripts[1].mid(prefix.size()).chopped(1)), QString::fromUtf8(score));
    EXPECT_EQ(fake->scripts[2], QStringLiteral(R"(clavern.call("endText"))"));

    EXPECT_THROW(WaitFor(ScoreFiles::LoadScoreContentAsync(bridge, nullptr)), std::invalid_argument);
    // An unreadable archive sends nothing.
    fake->scripts.clear();
    QBuffer broken;
    broken.setData(QByteArray("PK\x03\x04garbage", 11));
    broken.open(QIODevice::ReadOnly);
    // The archive fails to read before beginText is sent, so the page is never left with a begun
    // but unfinished text.
    EXPECT_THROW(WaitFor(ScoreFiles::LoadScoreContentAsync(bridge, &broken)), FormatError);
    EXPECT_TRUE(fake->scripts.isEmpty());
}

TEST(ScriptLiteral, NothingInTheTextEndsTheLiteral) {
    // The text mixes characters that could close the literal or the call: a quote and parenthesis,
    // a backslash, line and paragraph separators, a script end tag, template characters, NUL, ESC
    // and DEL.
    const QString hostile = QStringLiteral("\"); location.href='x'; (\"") + QStringLiteral("\\") +
                            QStringLiteral("\\u0041 \u2028\u2029 </script> ` ${x} '") + QChar(0) + QChar(0x1B) +
                            QChar(0x7F) + QStringLiteral("\t\r\n 𝄞");
    const QString literal = ToScriptLiteral(hostile);
    EXPECT_TRUE(literal.startsWith(u'"') && literal.endsWith(u'"'));
    EXPECT_EQ(ReadLiteral(literal), hostile);
    const QString inner = literal.mid(1, literal.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const char16_t c = inner.at(i).unicode();
        // Any raw control character, DEL or U+2028/U+2029 counts as a failure; each must appear
        // only in escaped form.
        EXPECT_FALSE(c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0x7F) << "raw character " << int(c) << " at " << i;
        // Skipping the character after a backslash means an escaped quote is not counted as a
        // closing one.
        if (c == u'\\') ++i;                              // an escape and what it escapes
        else EXPECT_NE(c, u'"') << "unescaped quote at " << i; // would end the literal
    }
    // Text that was no valid Unicode: lone surrogates become U+FFFD.
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    EXPECT_EQ(ReadLiteral(ToScriptLiteral(broken)), QStringLiteral("a\uFFFDb\uFFFD"));
}

TEST(ScoreFiles, ThePagesDescriptionBecomesTheScoreDocument) {
    auto fake = std::make_shared<FakeEvaluator>();
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(fake);
    fake->answer = [](const QString&) {
        // The answer is a one-letter tag followed by JSON. Here v carries a document with one
        // item.
        return QVariant(QStringLiteral(R"(v{"Title":"T","Measures":[{"Index":0}],"Items":[{"Notes":[],"MeasureIndex":0,"Index":0}]})"));
    };
    const auto document = WaitFor(ScoreFiles::BuildScoreDocumentAsync(bridge, {}));
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->Items.size(), 1u);

    // The n answer gives an empty optional rather than an error.
    fake->answer = [](const QString&) { return QVariant(QStringLiteral("n")); };
    EXPECT_EQ(WaitFor(ScoreFiles::BuildScoreDocumentAsync(bridge, {})).has_value(), false);
    // A v answer with broken JSON throws FormatError.
    fake->answer = [](const QString&) { return QVariant(QStringLiteral("v{\"Items\": [")); };
    EXPECT_THROW(WaitFor(ScoreFiles::BuildScoreDocumentAsync(bridge, {})), FormatError);

    std::stop_source stop;
    // With the stop already requested, the build throws LoadCancelled before any script reaches
    // the page.
    stop.request_stop();
    fake->scripts.clear();
    EXPECT_THROW(WaitFor(ScoreFiles::BuildScoreDocumentAsync(bridge, stop.get_token())), ScoreFiles::LoadCancelled);
    EXPECT_TRUE(fake->scripts.isEmpty());
}
