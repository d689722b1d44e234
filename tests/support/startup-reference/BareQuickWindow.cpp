// The reference of bench/startup_bench.sh: the least a Qt Quick program does
// to show a window of the app's size, measured by the app's own start-up
// probe.
#include "app/StartupProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick

Window {
    width: 1024
    height: 720
    visible: true

    Rectangle {
        anchors.fill: parent
        color: "#1c1c1e"
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return EXIT_FAILURE;
    StartupProbe::watchIfRequested(engine);
    return QGuiApplication::exec();
}
