#include "viewmodels/BaseViewModel.h"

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
