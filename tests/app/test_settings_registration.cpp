// The container hands out the settings singleton.

#include "app/ServiceRegistry.h"
#include "models/AppSettings.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Clavern;

TEST(SettingsRegistration, ContainerResolvesTheSingleton) {
    // The test programs run in Qt's test mode: the config folder is a test one.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    ServiceRegistry::Initialize();
    auto settings = ServiceRegistry::Container().Resolve<IAppSettings>();
    EXPECT_EQ(settings.get(), static_cast<IAppSettings*>(&AppSettings::Instance()));
    EXPECT_EQ(ServiceRegistry::Container().Resolve<IAppSettings>(), settings);
    EXPECT_TRUE(AppSettings::DefaultPath().startsWith(config));
    EXPECT_TRUE(AppSettings::DefaultPath().endsWith(QStringLiteral("/Clavern/Clavern.conf")));
    ServiceRegistry::Reset();
}
