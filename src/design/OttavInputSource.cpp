#include "design/OttavInputSource.h"

#include "design/OttavWheelSteps.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

OttavInputSource::OttavInputSource(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

OttavInputSource *OttavInputSource::instance()
{
    static OttavInputSource *source = new OttavInputSource(QCoreApplication::instance());
    return source;
}

OttavInputSource *OttavInputSource::create(QQmlEngine *, QJSEngine *engine)
{
    OttavInputSource *source = instance();
    engine->setObjectOwnership(source, QJSEngine::CppOwnership);
    return source;
}

// Made as the application is, so that the press that opens the first screen
// is known already when that screen asks; the wheel's steps with it, for
// every view of every window.
static void makeInputSource()
{
    OttavInputSource::instance();
    OttavWheelSteps::install();
}
Q_COREAPP_STARTUP_FUNCTION(makeInputSource)

bool OttavInputSource::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setFromKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setFromKeyboard(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OttavInputSource::setFromKeyboard(bool fromKeyboard)
{
    if (fromKeyboard == m_fromKeyboard)
        return;
    m_fromKeyboard = fromKeyboard;
    Q_EMIT fromKeyboardChanged();
}
