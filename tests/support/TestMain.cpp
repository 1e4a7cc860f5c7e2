// Test entry point: one QGuiApplication for the whole test program, so Qt
// objects, timers and coroutines work. Programs that render set
// CLAVERN_TEST_GL=1 to get the application's OpenGL configuration.

#include "framework/GraphicsConfig.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS(); // listing needs no display
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIntValue("CLAVERN_TEST_GL") == 1) Clavern::Scene::ConfigureGraphics();
    QGuiApplication app(argc, argv);
    // Nothing a test does may touch the user's own settings or data.
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
