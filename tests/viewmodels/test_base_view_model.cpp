#include "viewmodels/BaseViewModel.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Clavern;

TEST(BaseViewModel, IsBusyAnnouncesOnlyRealChanges) {
    BaseViewModel vm;
    std::vector<QString> names;
    auto sub = vm.PropertyChanged.Subscribe([&](const QString& n) { names.push_back(n); });
    QSignalSpy spy(&vm, &BaseViewModel::IsBusyChanged);

    vm.SetIsBusy(false);
    EXPECT_TRUE(names.empty());
    vm.SetIsBusy(true);
    vm.SetIsBusy(true);
    EXPECT_EQ(names, std::vector<QString>{"IsBusy"});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(vm.property("IsBusy").toBool());
}

// The naming rule: a view model's property keeps its upper-case name in QML,
// and the name announced by SetProperty is that property's, so a binding
// follows it.
TEST(BaseViewModel, QmlBindingsFollowTheAnnouncedUpperCaseProperty) {
    BaseViewModel vm;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("vm"), &vm);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property bool busy: vm.IsBusy }\n", QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_FALSE(view->property("busy").toBool());
    vm.SetIsBusy(true);
    EXPECT_TRUE(view->property("busy").toBool());
}
