// A handed-over file that cannot be imported is told to the user through the
// page's one alert, also when the file comes before the page is up, and
// alerts in a row show one after the other.

#include "app/LocalizedStrings.h"
#include "app/SharedApplication.h"
#include "desktop/FileHandover.h"
#include "desktop/Shell.h"
#include "desktop/StartupFakes.h"
#include "viewmodels/PlatformServices.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace StartupFakes;

TEST(ImportAlert, BadFilesReachThePageAlertOneAfterTheOther) {
    QTemporaryDir dir;
    auto settings = std::make_shared<AppSettings>(dir.filePath(QStringLiteral("settings.conf")));
    const QString missing = dir.filePath(QStringLiteral("gone.mid"));
    Log log;
    TestDelegate delegate(log, settings, true);
    delegate.realWindow = true;
    // The first bad file comes during the start, before the page exists; its
    // posted alert runs there too.
    delegate.beforeWindow = [&] {
        delegate.Handover().OpenFiles({missing});
        QCoreApplication::processEvents();
    };
    delegate.FinishedLaunching();
    auto alerts = std::dynamic_pointer_cast<AlertService>(ServiceLocator::Resolve<IAlertService>());
    ASSERT_NE(alerts, nullptr);
    EXPECT_EQ(alerts->Pending(), 1);  // kept for the page, not lost

    QQuickWindow* window = delegate.GetShell()->Window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A second bad file while the first alert shows.
    delegate.OpenFiles({dir.filePath(QStringLiteral(".."))});
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts->Pending(), 2);

    QQuickItem* view = delegate.GetShell()->Application()->MainPage()->findChild<QQuickItem*>("AlertView");
    ASSERT_NE(view, nullptr);
    auto textOf = [&](const char* key) { return LocalizedStrings::Get(QString::fromLatin1(key)); };
    // The first by its button, the second by the keyboard.
    auto dismiss = [&](int remaining) {
        if (remaining == 0) {
            QTest::keyClick(window, Qt::Key_Return);
            return;
        }
        auto* button = view->findChild<QQuickItem*>(QStringLiteral("AlertButton"));
        ASSERT_NE(button, nullptr);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    };
    for (int remaining : {1, 0}) {
        ASSERT_TRUE(view->isVisible()) << remaining;
        EXPECT_EQ(view->property("title").toString(), textOf("ImportAlertTitle"));
        EXPECT_EQ(view->property("message").toString(), textOf("ImportAlertMessage"));
        EXPECT_EQ(view->property("dismissText").toString(), textOf("ImportAlertDismiss"));
        dismiss(remaining);
        EXPECT_EQ(alerts->Pending(), remaining);
    }
    EXPECT_FALSE(view->isVisible());
}
