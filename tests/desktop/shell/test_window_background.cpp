// The real window's visibility and activation drive background entry.

#include "desktop/Shell.h"
#include "desktop/StartupFakes.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace StartupFakes;

// Everything in the inner block ends before the last check, so the delegate's destruction, which
// closes the window, is covered by it.
TEST(WindowBackground, HidingPausesAndActivationAfterwardsResetsTheView) {
    QTemporaryDir dir;
    auto settings = std::make_shared<AppSettings>(dir.filePath(QStringLiteral("settings.conf")));
    Log log;
    {
        TestDelegate delegate(log, settings, true);
        delegate.realWindow = true;
        delegate.FinishedLaunching();
        QQuickWindow* window = delegate.GetShell()->Window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_FALSE(delegate.WasInBackground());  // shown and focused: no background yet
        // With the player marked as playing, hiding has something to pause.
        delegate.player->playing = true;
        // Cleared so only what hiding logs is compared below.
        log.clear();

        window->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.WasInBackground(); }, 5000));
        EXPECT_EQ(log, (Log{"player.Pause"}));
        log.clear();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Coming back after background logs exactly the view reset, with no second pause.
        EXPECT_EQ(log, (Log{"scene.SetView(0,400)"}));
        log.clear();
    }
    // Closing the window at the end is no background entry.
    EXPECT_TRUE(log.empty());
}
