#include "app/OttavIncubationController.h"
#include "app/OttavelApp.h"
#include "app/RunningInstance.h"
#include "app/StartupProbe.h"
#include "platform/CoreDumps.h"
#include "platform/DataFolder.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QUrl>

Q_IMPORT_QML_PLUGIN(OttavelPlugin)

int main(int argc, char *argv[])
{
    // Before anything secret is read.
    CoreDumps::disable();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ottavel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ottavel"));
    // Ties the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.marrowickworks.ottavel"));
    // A style that takes its colours from the application palette, which the
    // theme installer sets.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Before any store reads its file: a second start on the same data
    // folder hands over to the running app and ends.
    const QString dataFolder = DataFolder::path();
    RunningInstance instance(dataFolder);
    if (instance.isSecondStart())
        return instance.handOver();

    // The stores, the secret store and the presence prompt, made once for the
    // run; every screen reaches them as the `OttavelApp` singleton. Declared
    // before the engine, so that it outlives every screen.
    OttavelApp shared(dataFolder);

    QQmlApplicationEngine engine;
    const OttavIncubationController incubation(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Ottavel/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return EXIT_FAILURE;
    instance.showWindowOnRequest(engine);
    StartupProbe::watchIfRequested(engine);
    return QGuiApplication::exec();
}
