// Every file of the MusicXML test suite renders or is cleared within a time
// limit; none leaves the page hanging. The files are spread over a few
// shards (separate test cases, so ctest can run them side by side), each
// with a page of its own.

#include "PageHarness.h"

#include "models/ScoreModel.h"
#include "utilities/FormatError.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Clavern;
using namespace Clavern::Testing;

namespace {

constexpr int Shards = 6;
constexpr int TimeLimitMs = 30000;

QStringList CorpusFiles() {
    const QDir dir(QStringLiteral(CLAVERN_CORPUS_DIR "/musicxml-suite/xmlFiles"));
    return dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.musicxml"), QStringLiteral("*.mxl")},
                         QDir::Files, QDir::Name);
}

class MusicXmlSuite : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(MusicXmlSuite, EveryFileRendersOrIsCleared) {
    const QStringList files = CorpusFiles();
    if (files.isEmpty()) GTEST_SKIP() << "the MusicXML suite is not there";
    auto harness = std::make_unique<PageHarness>();
    ASSERT_TRUE(harness->WaitUntilReady());
    int shown = 0, cleared = 0, unreadable = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = GetParam(); i < files.size(); i += Shards) {
        const QString& name = files[i];
        const QByteArray bytes =
            ReadFixture(QStringLiteral(CLAVERN_CORPUS_DIR "/musicxml-suite/xmlFiles/") + name);
        std::optional<ScoreSignal> answer;
        try {
            answer = harness->Load(bytes, TimeLimitMs);
        } catch (const FormatError& e) {
            ++unreadable; // refused before the page saw it, with its reason
            EXPECT_NE(std::string(e.what()), "") << name.toStdString();
            continue;
        }
        if (!answer) {
            ADD_FAILURE() << name.toStdString() << " neither rendered nor cleared within " << TimeLimitMs << " ms";
            harness = std::make_unique<PageHarness>(); // the old page may be stuck
            ASSERT_TRUE(harness->WaitUntilReady());
            continue;
        }
        if (*answer == ScoreSignal::ScoreCleared) {
            ++cleared;
            continue;
        }
        ++shown;
        const QString json = WaitFor(harness->bridge.ScoreDocumentScript());
        EXPECT_NO_THROW(ScoreDocument::FromJson(json)) << name.toStdString();
    }
    std::printf("shard %d: %d shown, %d cleared, %d unreadable in %lld ms\n", GetParam(), shown, cleared, unreadable,
                static_cast<long long>(timer.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Shards, MusicXmlSuite, ::testing::Range(0, Shards));
