// The score view showing a catalog score in the real score page.

#include "scorepage/PageHarness.h"
#include "views2/ViewHarness.h"

#include "practice/QmlScorePageHost.h"

#include <QDir>
#include <QtWebEngineQuick/QtWebEngineQuick>

using namespace Clavern;
using namespace Clavern::Testing;
using namespace ClavernTest;

namespace {

// Before the application exists.
const bool quickWebEngine = [] {
    // Loads the score practice view with a real QmlScorePageHost whose script evaluator feeds a
    // ScoreScriptBridge. The test then loads a catalog MusicXML file through that bridge, waits
    // for the page's Ready and then ScoreShown signals, and checks that the score has more than
    // four measures. PagePractice passes the page host to the view through its PageHost property.
    // The web engine's Quick integration is initialised from a namespace-scope initialiser.
    QtWebEngineQuick::initialize();
    return true;
}();

// The few names of the practice model the page needs, and a title.
class PagePractice : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* PageHost MEMBER host CONSTANT)
    Q_PROPERTY(bool IsScoreReady MEMBER ready NOTIFY changed)
    Q_PROPERTY(QString Title MEMBER title CONSTANT)
    Q_PROPERTY(QString Subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(int SettingsFlag10Code MEMBER rows CONSTANT)

public:
    // Set to the page host before the view loads, then never changed.
    QObject* host = nullptr;
    bool ready = false;
    QString title = "Au clair de la lune";
    QString subtitle = "Traditional";
    // Code 2, the value the score view test shows making the score area span the whole view.
    int rows = 2;
signals:
    void changed();
    void PositionChanged(int position);
};

} // namespace

TEST(ScorePageView, ShowsACatalogScore) {
    QmlScorePageHost host;
    ScoreScriptBridge bridge;
    bridge.SetScriptEvaluator(host.Evaluator());
    // Every navigation the host reports is passed to the bridge's OnScoreNavigating.
    host.SetNavigatingHandler([&](ScoreNavigatingArgs& args) { bridge.OnScoreNavigating(args); });
    std::vector<ScoreSignal> received;
    auto sub = bridge.SignalReceived.Subscribe([&](ScoreSignal s) { received.push_back(s); });

    PagePractice practice;
    practice.host = &host;
    ViewHarness harness;
    QQuickItem* view = harness.Load("qrc:/clavern/views/ScorePracticeView.qml", {1280, 660},
                                    {{"practice", QVariant::fromValue<QObject*>(&practice)}});
    ASSERT_NE(view, nullptr);
    ASSERT_NE(harness.TryFind("ScoreWebView"), nullptr);

    host.LoadScorePage();
    // Up to 30 seconds for the page to load; its first signal must be Ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 30000)) << "no ready signal";
    EXPECT_EQ(received.front(), ScoreSignal::Ready);
    // Set by hand, with changed emitted so the view rereads IsScoreReady.
    practice.ready = true;
    emit practice.changed();

    QBuffer buffer;
    // CLAVERN_SOURCE_DIR is joined to the literal, so the file is read from the source tree.
    buffer.setData(ReadFixture(CLAVERN_SOURCE_DIR "/resources/catalog/songs/FirstPieces/au-clair-de-la-lune.musicxml"));
    buffer.open(QIODevice::ReadOnly);
    WaitFor(ScoreFiles::LoadScoreContentAsync(bridge, &buffer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2; }, 30000));
    EXPECT_EQ(received[1], ScoreSignal::ScoreShown);
    EXPECT_GT(WaitFor(bridge.MeasureCountScript()), 4);

    // A position from the model moves the page's cursor through the view.
    emit practice.PositionChanged(3);
    // Only the top bar, shown since IsScoreReady became true, is checked; the cursor itself is not
    // read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return harness.TryFind("ScoreTopBar")->isVisible(); }, 1000));

    const QString folder = qEnvironmentVariable("CLAVERN_VIEW_SHOTS");
    if (!folder.isEmpty()) {
        QTest::qWait(1500); // only for the picture: let the page paint
        harness.window.grabWindow().save(QDir(folder).filePath("score.png"));
    }
}

#include "test_score_page_view.moc"
