// The container hands out the settings singleton.

#include "app/ServiceRegistry.h"
#include "models/AppSettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Clavern;

TEST(SettingsRegistration, ContainerResolvesTheSingleton) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); // keep the user's real settings out of it
    ServiceRegistry::Initialize();
    auto settings = ServiceRegistry::Container().Resolve<IAppSettings>();
    EXPECT_EQ(settings.get(), static_cast<IAppSettings*>(&AppSettings::Instance()));
    EXPECT_EQ(ServiceRegistry::Container().Resolve<IAppSettings>(), settings);
    EXPECT_TRUE(AppSettings::DefaultPath().startsWith(config.path()));
    EXPECT_TRUE(AppSettings::DefaultPath().endsWith(QStringLiteral("/Clavern/Clavern.conf")));
    ServiceRegistry::Reset();
}
