// SFZ instrument definitions.

#include "music/SfzInstrument.h"
#include "music/SfzParser.h"
#include "utilities/FormatError.h"

#include <QBuffer>
#include <QLocale>
#include <gtest/gtest.h>

#include <unordered_set>

using namespace Clavern;

namespace {
// Wraps the text in a read-only in-memory device so Parse reads it as it would a file; bytes is
// declared first, so it outlives the buffer that points at it.
std::vector<SfzRegion> ParseText(const char* text) {
    QByteArray bytes(text);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return SfzParser::Parse(&buffer);
}
} // namespace

// Settings before the first <region> are ignored, and keys match regardless of case. Spaces around
// '=' and around numbers are tolerated. The lines under <group>, the padded <Region> line and the
// trailing empty <region> neither raise an error nor add a region of their own, so exactly two
// regions come back.
TEST(SfzParser, ReadsRegionsInFileOrder) {
    const auto regions = ParseText(
        "// piano\n"
        "sample=ignored.wav\n"
        "lokey=1\n"
        "<region>\n"
        "SAMPLE=  Piano C4.wav\r\n"
        "lokey = 60\n"
        "hikey= 62 \n"
        "pitch_keycenter=61\n"
        "volume=-6.5\n"
        "tune=-12\n"
        "loop_start=100\n"
        "loop_end=2000\n"
        "tune=5\n"
        "<group>\n"
        "=60\n"
        "unknown=3\n"
        "\n"
        "  <Region>  \n"
        "<region>\n"
        "sample=b.wav\n"
        "lokey=61\n"
        "hikey=64\n"
        "<region>\n"
        "\n"
        "\n");
    ASSERT_EQ(regions.size(), 2u);
    const SfzRegion& a = regions[0];
    // The leading spaces stay in the value, while the \r of the CRLF line ending is not part of
    // it.
    EXPECT_EQ(a.Sample, QStringLiteral("  Piano C4.wav")); // value keeps case and spaces
    EXPECT_EQ(a.LoKey, 60);
    EXPECT_EQ(a.HiKey, 62);
    EXPECT_EQ(a.PitchKeyCenter, 61);
    EXPECT_EQ(a.Volume, -6.5f);
    EXPECT_EQ(a.Tune, 5); // a later line overwrites
    EXPECT_EQ(a.LoopStart, 100);
    EXPECT_EQ(a.LoopEnd, 2000);
    EXPECT_EQ(regions[1].Sample, QStringLiteral("b.wav"));
    EXPECT_EQ(regions[1].LoKey, 61);
}

// The German locale writes decimals with a comma; the parser must still read "-6.5" with a point.
TEST(SfzParser, NumbersDoNotDependOnTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto regions = ParseText("<region>\nvolume=-6.5\n");
    // The default locale is restored before any assertion, so a failing ASSERT cannot leave it
    // changed for later tests.
    QLocale::setDefault(saved);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].Volume, -6.5f);
}

// A null device throws invalid_argument. Malformed values throw FormatError: two settings on one
// line, a word where a number belongs, an empty value, and a number too large for an int. Input
// with no region yields an empty list, not an error.
TEST(SfzParser, Failures) {
    EXPECT_THROW(SfzParser::Parse(nullptr), std::invalid_argument);
    const char* bad[] = {"<region>\nlokey=60 hikey=62\n", "<region>\nvolume=loud\n",
                         "<region>\ntune=\n", "<region>\nloop_end=99999999999\n"};
    for (const char* text : bad) EXPECT_THROW(ParseText(text), FormatError) << text;
    EXPECT_TRUE(ParseText("").empty());
    EXPECT_TRUE(ParseText("sample=a.wav\n").empty());
}

// Equality and Hash must agree, and changing Tune alone makes two regions unequal. The
// unordered_set keeps a and b once each, so {a, b, a} has two elements.
TEST(SfzRegion, EqualityHashAndText) {
    SfzRegion a;
    a.Sample = QStringLiteral("a.wav");
    a.LoKey = 60;
    a.HiKey = 62;
    a.Volume = -3.0f;
    SfzRegion b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.Tune = 1;
    EXPECT_NE(a, b);
    std::unordered_set<SfzRegion> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(a.ToString(), QStringLiteral("a.wav (keys 60 to 62)"));
}

TEST(SfzInstrument, MapsKeysToTheFirstCoveringRegion) {
    const auto regions = ParseText(
        "<region>\nsample=a.wav\nlokey=60\nhikey=62\n"
        "<region>\nsample=b.wav\nlokey=61\nhikey=64\n"
        "<region>\nsample=a.wav\nlokey=66\n"
        "<region>\nsample=c.wav\nlokey=0\nhikey=40\n");
    const SfzInstrument instrument = SfzInstrument::FromRegions(regions);
    EXPECT_EQ(instrument.LowestKey(), 40);
    EXPECT_EQ(instrument.HighestKey(), 66);
    for (int key : {60, 61, 62}) EXPECT_EQ(instrument.GetRegion(key).Sample, QStringLiteral("a.wav"));
    for (int key : {63, 64}) EXPECT_EQ(instrument.GetRegion(key).Sample, QStringLiteral("b.wav"));
    EXPECT_EQ(instrument.GetRegion(40).Sample, QStringLiteral("c.wav")); // hikey only: one key
    EXPECT_EQ(instrument.GetRegion(66).LoKey, 66);
    // Keys 41 and 65 fall in gaps between regions, and looking them up throws.
    EXPECT_THROW(instrument.GetRegion(41), std::out_of_range);
    EXPECT_THROW(instrument.GetRegion(65), std::out_of_range);
    // Regions() has one entry per mapped key: 3 (60 to 62) + 2 (63, 64) + 1 (66) + 1 (40) = 7.
    EXPECT_EQ(instrument.Regions().size(), 7u);
    // Sample names are distinct and ordered by the lowest key each one serves: c at 40, a at 60, b
    // at 63.
    EXPECT_EQ(instrument.SampleNames(), (QStringList{"c.wav", "a.wav", "b.wav"}));
}

// Each failure has its own exception type: an unknown resource, an empty region list, and a key as
// large as 70000.
TEST(SfzInstrument, LoadFailures) {
    EXPECT_THROW(SfzInstrument::Load(QStringLiteral("Clavern.Resources.Instruments.none.sfz")),
                 std::invalid_argument);
    EXPECT_THROW(SfzInstrument::FromRegions({}), std::logic_error);
    SfzRegion huge;
    huge.LoKey = 70000;
    EXPECT_THROW(SfzInstrument::FromRegions({huge}), std::out_of_range);
}

// ResourceName prefixes "Clavern.Resources.Instruments." and turns '/' into '.'. ResourcePath
// prefixes the assembly name and turns both '/' and '\' into '.'. A null path stays null, and an
// unknown resource opens as nullptr.
TEST(SfzInstrument, ResourceNames) {
    EXPECT_EQ(SfzParser::ResourceName(QStringLiteral("piano/grand.sfz")),
              QStringLiteral("Clavern.Resources.Instruments.piano.grand.sfz"));
    EXPECT_EQ(SfzInstrument::AssemblyName(), QStringLiteral("Clavern"));
    EXPECT_EQ(SfzInstrument::ResourcePath(QStringLiteral("a/b\\c.sfz")), QStringLiteral("Clavern.a.b.c.sfz"));
    EXPECT_TRUE(SfzInstrument::ResourcePath(QString()).isNull());
    EXPECT_EQ(SfzParser::OpenResource(QStringLiteral("no such thing")), nullptr);
}
