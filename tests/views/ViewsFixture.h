#pragma once
// The library's content views over a real song library (a small catalog in
// temporary folders) and a real piano view model with fake devices. QML
// animations run on a hand-driven clock, so a test decides when they end.

#include "app/LocalizedStrings.h"
#include "controls/Controls.h"
#include "views/ContentViews.h"
#include "viewmodels/LibraryFixture.h"
#include "viewmodels/ViewModelFakes.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace ClavernTest {

// Moves the QML animations' time only when told.
class ManualAnimationDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return now_; }
    void Advance(int ms) {
        for (int step = 0; step < ms; step += 10) {
            now_ += std::min(10, ms - step);
            advance();
        }
        QCoreApplication::processEvents();
    }

private:
    qint64 now_ = 0;
};

class ViewsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        TranslateObject::RegisterQmlType();
        Controls::RegisterQmlTypes();
        Views::RegisterContentViewTypes();
        driver.install();
        ChoosePlaces();
        songList = Open();
        alerts = std::make_shared<FakeAlerts>();
        container = std::make_unique<ServiceContainer>();
        container->RegisterInstance<IAppSettings>(std::make_shared<AppSettings>(data_.path() + "/settings.conf"));
        container->RegisterInstance<ISongListModel>(songList);
        container->RegisterInstance<IAlertService>(alerts);
        ServiceContainer* current = container.get();
        ServiceLocator::SetProvider([current] { return current; });
        piano = std::make_shared<PianoViewModel>(scene, player, devices);
        container->RegisterInstance<PianoViewModel>(piano);
        container->RegisterInstance<SongListViewModel>(songList);
    }
    void TearDown() override {
        view.reset();
        engine.reset();
        piano.reset();
        ServiceLocator::SetProvider({});
        driver.uninstall();
    }

    // Where the library is read from; the small catalog unless a test says otherwise.
    virtual void ChoosePlaces() {}

    // One of the views, with the view models set as the page sets them.
    QQuickItem* Load(const QString& name, const QByteArray& extra = {}) {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport \"qrc:/clavern/views\"\n" + name.toUtf8() +
                              " {\n width: 400; height: 700\n" + extra + "\n}",
                          QUrl(QStringLiteral("qrc:/clavern/views/Test.qml")));
        engine->rootContext()->setContextProperty(QStringLiteral("songLibrary"), songList.get());
        engine->rootContext()->setContextProperty(QStringLiteral("piano"), piano.get());
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        QCoreApplication::processEvents();
        return view.get();
    }
    QQuickItem* LoadPanel() {
        return Load(QStringLiteral("LibraryPanelView"),
                    "songListViewModel: songLibrary\n pianoViewModel: piano\n"
                    " isActive: piano.IsPanelAOpen\n"
                    " onIsActiveChanged: if (piano.IsPanelAOpen !== isActive) piano.IsPanelAOpen = isActive\n");
    }

    // An element by name, searched through the visual tree and the object tree.
    QQuickItem* Find(const QString& name) const { return view ? Find(view.get(), name) : nullptr; }
    static QQuickItem* Find(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = Find(child, name)) return found;
        return item->findChild<QQuickItem*>(name);
    }
    // A QML function with no argument, or with one (also an invalid one).
    QVariant Call(QObject* target, const char* method) { return Invoke(target, method, {}, false); }
    QVariant Call(QObject* target, const char* method, const QVariant& a) { return Invoke(target, method, a, true); }
    QVariant Invoke(QObject* target, const char* method, const QVariant& a, bool withArgument) {
        QVariant result;
        if (withArgument)
            QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
        else
            QMetaObject::invokeMethod(target, method, Q_RETURN_ARG(QVariant, result));
        QCoreApplication::processEvents();
        return result;
    }
    // Processes events until the condition holds (or gives up).
    template <typename Condition>
    static bool Eventually(Condition condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }
    static QObject* SongObject(const SongPtr& s) { return s.get(); }

    ManualAnimationDriver driver;
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickItem> view;
    std::shared_ptr<SongListViewModel> songList;
    std::shared_ptr<FakeAlerts> alerts;
    std::unique_ptr<ServiceContainer> container;
    std::shared_ptr<Testing::RecordingPianoScene> scene = std::make_shared<Testing::RecordingPianoScene>();
    std::shared_ptr<FakeSongPlayer> player = std::make_shared<FakeSongPlayer>();
    std::shared_ptr<FakeDeviceService> devices = std::make_shared<FakeDeviceService>();
    std::shared_ptr<PianoViewModel> piano;
};

} // namespace ClavernTest
