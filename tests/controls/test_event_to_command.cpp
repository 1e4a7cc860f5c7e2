// The QML event-to-command helper.

#include "controls/Controls.h"
#include "utilities/Command.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

using namespace Clavern;

namespace {

class EventToCommand : public ::testing::Test {
protected:
    // Builds the command before any component is created: execute records each parameter, and
    // can-execute returns `allowed` as it stands at the moment of the call.
    void SetUp() override {
        Controls::RegisterQmlTypes();
        command = std::make_unique<Command>([this](const QVariant& p) { received.push_back(p); },
                                            [this](const QVariant&) { return allowed; });
        engine.rootContext()->setContextProperty(QStringLiteral("testCommand"), command.get());
    }

    // Wraps the body in an Item that declares two signals taking a var argument and exposes the
    // behavior through an alias; errorString is kept for assertion messages.
    std::unique_ptr<QObject> Create(const QByteArray& body) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Clavern\nItem {\n"
                          "  id: view\n"
                          "  signal tapped(var args)\n"
                          "  signal pressed(var args)\n"
                          "  property alias behavior: b\n"
                          "  EventToCommandBehavior { id: b; target: view; command: testCommand\n" +
                              body + "\n  }\n}",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        error = component.errorString();
        return object;
    }
    // Calls the signal by name with a QVariant argument, which matches the signal's var parameter.
    static void Emit(QObject* view, const char* signal, const QVariant& value) {
        QMetaObject::invokeMethod(view, signal, Q_ARG(QVariant, value));
    }
    static QObject* Behavior(QObject* view) { return view->property("behavior").value<QObject*>(); }

    QQmlEngine engine;
    std::unique_ptr<Command> command;
    std::vector<QVariant> received;
    bool allowed = true;
    QString error;
};

} // namespace

// The three cases: with no parameter the event's own argument (7) is passed; commandParameter
// takes precedence over the converter; the converter alone doubles 7 to 14.
TEST_F(EventToCommand, ParameterComesFromTheMarkupTheConverterOrTheEventItself) {
    struct Case {
        QByteArray body;
        QVariant expected;
    } cases[] = {
        {"eventName: \"tapped\"", QVariant(7)},
        {"eventName: \"tapped\"; commandParameter: \"fixed\"; eventArgsConverter: function(a) { return a * 2 }",
         QVariant(QStringLiteral("fixed"))},
        {"eventName: \"tapped\"; eventArgsConverter: function(a) { return a * 2 }", QVariant(14)},
    };
    for (const Case& c : cases) {
        received.clear();
        auto view = Create(c.body);
        ASSERT_TRUE(view) << error.toStdString();
        Emit(view.get(), "tapped", 7);
        ASSERT_EQ(received.size(), 1u) << c.body.constData();
        // Values are compared as strings because the converter's result type differs from the int
        // that was emitted.
        EXPECT_EQ(received[0].toString(), c.expected.toString()) << c.body.constData();
    }
}

// With an empty name nothing is connected; setting a name connects, and renaming to "pressed"
// drops the old connection, so the value 3 emitted on "tapped" is lost.
TEST_F(EventToCommand, RenamingMovesTheSubscriptionAndAnEmptyNameHooksNothing) {
    auto view = Create("eventName: \"\"");
    ASSERT_TRUE(view) << error.toStdString();
    Emit(view.get(), "tapped", 1);
    EXPECT_TRUE(received.empty());
    Behavior(view.get())->setProperty("eventName", QStringLiteral("tapped"));
    Emit(view.get(), "tapped", 2);
    Behavior(view.get())->setProperty("eventName", QStringLiteral("pressed"));
    Emit(view.get(), "tapped", 3);
    Emit(view.get(), "pressed", 4);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].toInt(), 2);
    EXPECT_EQ(received[1].toInt(), 4);
}

TEST_F(EventToCommand, RefusedCommandDoesNotRunAndAnUnknownEventIsAnError) {
    // With can-execute returning false, the behavior does not call execute.
    allowed = false;
    auto view = Create("eventName: \"tapped\"");
    ASSERT_TRUE(view) << error.toStdString();
    Emit(view.get(), "tapped", 1);
    EXPECT_TRUE(received.empty());

    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Clavern\nItem { id: v\n"
                      "  EventToCommandBehavior { target: v; eventName: \"noSuchEvent\"; command: testCommand }\n}",
                      QUrl(QStringLiteral("qrc:/bad.qml")));
    QStringList warnings;
    // Warnings are kept off stderr and gathered through a handler connected before create(), so
    // the one warning for the unknown event is caught.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& e : list) warnings << e.toString();
    });
    std::unique_ptr<QObject> bad(component.create());
    ASSERT_TRUE(bad);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("No event named \"noSuchEvent\""))) << warnings[0].toStdString();
}
