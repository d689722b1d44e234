#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QStandardPaths>

Q_IMPORT_QML_PLUGIN(OttavelPlugin)

// Every test program runs inside a GUI application on the offscreen platform,
// with the standard folders redirected to Qt's test locations.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
