// The score view's bars over a stand-in practice model with the real
// model's names, and its code-behind: events raised on other threads, and
// the "could not load" alert.

#include "ViewHarness.h"
#include "practice/ScoreScriptBridge.h"
#include "utilities/Command.h"
#include "views/ScoreViewEvents.h"

#include <QSignalSpy>
#include <QThread>

#include <thread>

using namespace Clavern;
using namespace ClavernTest;

namespace {

// Drives the score practice view, loaded from its QML resource, against hand-made practice and
// piano objects whose properties carry the real model's names. It then checks what shows, what
// text appears and which commands run. STAND_IN gives each name a notifying Qt property backed by
// a public field, plus a Set method that assigns and then emits, so one call changes the model and
// the view's bindings update. The fixture hands both objects to the view under the names practice
// and piano. It also finds the view's ScoreViewEvents child, whose signals the last two tests
// watch across threads.
#define STAND_IN(Type, Name, Init)                                  \
    Q_PROPERTY(Type Name MEMBER Name NOTIFY Name##Changed)          \
public:                                                             \
    Type Name = Init;                                               \
    Q_SIGNAL void Name##Changed();                                  \
    void Set##Name(Type v) { Name = v; emit Name##Changed(); }      \
private:

// Every flag starts false except the two settings flags, and pages start at 1 of 1, so a fresh
// view shows neither the top bar nor the page navigator. The five command properties are CONSTANT
// because their pointers are set at construction and never replaced.
class StandInPractice : public QObject {
    Q_OBJECT
    STAND_IN(bool, IsScoreReady, false)
    STAND_IN(bool, IsScoreActive, false)
    STAND_IN(bool, IsPlayerPlaying, false)
    STAND_IN(bool, IsLoading, false)
    STAND_IN(bool, IsPaged, false)
    STAND_IN(int, CurrentPage, 1)
    STAND_IN(int, PageCount, 1)
    STAND_IN(QString, Title, QString())
    STAND_IN(QString, Subtitle, QString())
    STAND_IN(QString, UpperNoteNames, QString())
    STAND_IN(QString, LowerNoteNames, QString())
    STAND_IN(bool, SettingsFlag10, true)
    STAND_IN(int, SettingsFlag10Code, 1)
    STAND_IN(bool, SettingsFlag13, true)
    Q_PROPERTY(Clavern::Command* PreviousPageCommand MEMBER previous CONSTANT)
    Q_PROPERTY(Clavern::Command* NextPageCommand MEMBER next CONSTANT)
    Q_PROPERTY(Clavern::Command* ScoreActionA MEMBER actionA CONSTANT)
    Q_PROPERTY(Clavern::Command* ScoreActionB MEMBER actionB CONSTANT)
    Q_PROPERTY(Clavern::Command* Stop MEMBER stop CONSTANT)

public:
    // Names of the commands run, in order; tests compare the whole list or its last entry.
    QStringList executed;
    // Each command appends its own name whatever parameter it is run with. The lambda keeps the
    // name's pointer, which stays valid because every caller passes a string literal.
    Command* Make(const char* name) {
        return new Command([this, name](const QVariant&) { executed << name; }, {}, this);
    }
    // These initialisers run after executed is built, which the lambdas rely on when they append
    // later.
    Command* previous = Make("previous");
    Command* next = Make("next");
    Command* actionA = Make("A");
    Command* actionB = Make("B");
    Command* stop = Make("stop");

signals:
    // Signals with no property behind them; tests emit them directly, PositionChanged even from
    // another thread.
    void PositionChanged(int position);
    void ScoreLoaded();
    void ScoreUnloaded();
};

// Only the practice-mode flag; the alert's dismiss is expected to clear it.
class StandInPiano : public QObject {
    Q_OBJECT
    STAND_IN(bool, IsPracticeMode, true)
};

class ScoreViewTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before any body runs with a null view or events object; the
    // window is 1280 by 660.
    void SetUp() override {
        view = harness.Load("qrc:/clavern/views/ScorePracticeView.qml", {1280, 660},
                            {{"practice", QVariant::fromValue<QObject*>(&practice)},
                             {"piano", QVariant::fromValue<QObject*>(&piano)}});
        ASSERT_NE(view, nullptr);
        events = view->findChild<ScoreViewEvents*>();
        ASSERT_NE(events, nullptr);
    }
    // isVisible in Qt Quick is false when any ancestor is hidden, so a child of a hidden bar
    // counts as not shown.
    bool Shown(const char* name) { return harness.Find(name)->isVisible(); }

    // Declared before harness, so they are built first and destroyed after it, outliving the view
    // that binds to them.
    StandInPractice practice;
    StandInPiano piano;
    ViewHarness harness;
    QQuickItem* view = nullptr;
    ScoreViewEvents* events = nullptr;
};

} // namespace

TEST_F(ScoreViewTest, TopBarPageNavigatorAndActionButtonsFollowTheModel) {
    EXPECT_FALSE(Shown("ScoreTopBar"));
    // Ready alone brings up the top bar.
    practice.SetIsScoreReady(true);
    EXPECT_TRUE(Shown("ScoreTopBar"));

    practice.SetTitle("Minuet");
    practice.SetSubtitle("J. S. Bach");
    // Title and subtitle may share one text; only that both appear is asserted.
    const QString title = harness.Find("ScoreTitle")->property("text").toString();
    EXPECT_TRUE(title.contains("Minuet") && title.contains("J. S. Bach"));

    // One page: no navigator; five pages on the third: shown, labelled, and
    // its buttons run the model's page commands.
    EXPECT_FALSE(Shown("PageNavigator"));
    // The label reads CurrentPage and PageCount, giving Page 3 / 5 here.
    practice.SetPageCount(5);
    practice.SetCurrentPage(3);
    practice.SetIsPaged(true);
    EXPECT_TRUE(Shown("PageNavigator"));
    EXPECT_EQ(harness.Find("PageLabel")->property("text").toString(), "Page 3 / 5");
    harness.Click(QString("NextPageButton"));
    harness.Click(QString("PreviousPageButton"));
    harness.Click(QString("ScoreActionButtonA"));
    harness.Click(QString("ScoreActionButtonB"));
    EXPECT_EQ(practice.executed, (QStringList{"next", "previous", "A", "B"}));

    // Loading covers the score; its Cancel stops.
    practice.SetIsLoading(true);
    EXPECT_TRUE(Shown("ScoreLoadingOverlay"));
    harness.Click(QString("ScoreCancelButton"));
    EXPECT_EQ(practice.executed.last(), "stop");

    // One row or the whole view.
    auto* area = harness.Find("ScoreArea");
    // With the default code 1 the score area is shorter than the view; code 2 makes it span the
    // full 660 pixels.
    EXPECT_LT(area->height(), view->height());
    practice.SetSettingsFlag10Code(2);
    EXPECT_EQ(area->height(), view->height());
}

TEST_F(ScoreViewTest, NoteNamesShowWhileThePageAloneIsPlaying) {
    // Names pass through unchanged as text.
    practice.SetUpperNoteNames("C4 E4");
    practice.SetLowerNoteNames("C3");
    EXPECT_EQ(harness.Find("UpperNoteNames")->property("text").toString(), "C4 E4");
    EXPECT_EQ(harness.Find("LowerNoteNames")->property("text").toString(), "C3");
    // The clefs are our own drawings: no font on the machine need have them.
    for (const char* clef : {"UpperClef", "LowerClef"}) {
        QQuickItem* image = harness.Find(clef);
        ASSERT_NE(image, nullptr) << clef;
        EXPECT_EQ(image->property("status").toInt(), 1) << clef << " did not load";  // Image.Ready
        EXPECT_GT(image->implicitWidth(), 0.0) << clef;
    }

    // Only the first row shows the panel: flag 13 on, score active, player not playing. Each other
    // row turns exactly one of the three the other way.
    const struct {
        bool flag13, active, playerPlaying, shown;
    } cases[] = {
        {true, true, false, true},   {false, true, false, false},
        {true, false, false, false}, {true, true, true, false},
    };
    for (const auto& c : cases) {
        practice.SetSettingsFlag13(c.flag13);
        practice.SetIsScoreActive(c.active);
        practice.SetIsPlayerPlaying(c.playerPlaying);
        // The trailing message prints the three bools so a failing row can be told apart.
        EXPECT_EQ(Shown("NoteNamesPanel"), c.shown) << c.flag13 << c.active << c.playerPlaying;
    }
    // Higher over the bottom when the score covers the whole view.
    auto* panel = harness.Find("NoteNamesPanel");
    // The margin is read through the anchors grouped object, not the item. With flag 10 at its
    // default true it is 25.
    EXPECT_EQ(panel->property("anchors").value<QObject*>()->property("bottomMargin").toDouble(), 25.0);
    practice.SetSettingsFlag10(false);
    EXPECT_EQ(panel->property("anchors").value<QObject*>()->property("bottomMargin").toDouble(), 95.0);
}

// Emitting from a std::thread rather than a QThread checks that the view's handler delivers on the
// GUI thread, each position becoming exactly its ScoreScriptTexts::Position text in emission
// order.
TEST_F(ScoreViewTest, PositionsFromAPlayerThreadBecomeCursorScriptsOnTheGuiThread) {
    QStringList scripts;
    QThread* handledOn = nullptr;
    // With events as the context object, a queued delivery runs the lambda in events' thread;
    // handledOn records where it actually ran.
    QObject::connect(events, &ScoreViewEvents::scriptReady, events, [&](const QString& s) {
        scripts << s;
        handledOn = QThread::currentThread();
    });
    std::thread player([&] {
        for (int position : {0, 1234, -7}) emit practice.PositionChanged(position);
    });
    // Joining first ensures all three emits happened; QTRY then spins the event loop up to 2000 ms
    // for the deliveries.
    player.join();
    QTRY_COMPARE_WITH_TIMEOUT(scripts.size(), 3, 2000);
    EXPECT_EQ(handledOn, QThread::currentThread());
    EXPECT_EQ(scripts, (QStringList{ScoreScriptTexts::Position(0), ScoreScriptTexts::Position(1234),
                                    ScoreScriptTexts::Position(-7)}));
    // Negative positions pass through: -7 is not clamped to 0.
    EXPECT_TRUE(scripts[2].contains("-7"));
}

TEST_F(ScoreViewTest, CouldNotLoadAlertOnlyForAFailedLoadAndOncePerFailure) {
    // The spy counts loadFailed however it is delivered; counts are read after queued ones have
    // run.
    QSignalSpy failed(events, &ScoreViewEvents::loadFailed);
    auto* alert = harness.Find("ScoreLoadAlert");

    // A score shown, then the page clears it to turn a page or render again.
    practice.SetIsLoading(true);
    // This load showed a score, so the clear after it is not a failure, nor is the clear once
    // loading has ended.
    emit practice.ScoreLoaded();
    emit practice.ScoreUnloaded();
    practice.SetIsLoading(false);
    emit practice.ScoreUnloaded();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(alert->isVisible());

    // A load that shows nothing: one alert, however often the page clears;
    // it is raised from the loader's thread.
    practice.SetIsScoreReady(true);
    practice.SetIsScoreActive(true);
    practice.SetIsLoading(true);
    // Two unloads with nothing shown in between are expected to give a single failure, delivered
    // across to the GUI thread.
    std::thread([&] {
        emit practice.ScoreUnloaded();
        emit practice.ScoreUnloaded();
    }).join();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 2000);
    EXPECT_TRUE(alert->isVisible());
    // Nothing changes until the alert is dismissed.
    EXPECT_TRUE(practice.IsScoreReady && practice.IsScoreActive && piano.IsPracticeMode);
    harness.Click(QString("ScoreLoadAlertDismiss"));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(practice.IsScoreReady || practice.IsScoreActive || piano.IsPracticeMode);

    // The next load that fails has its own alert.
    practice.SetIsLoading(false);
    practice.SetIsLoading(true);
    emit practice.ScoreUnloaded();
    EXPECT_EQ(failed.count(), 2);
}

#include "test_score_view.moc"
