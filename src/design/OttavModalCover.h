#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QQuickItem;
// The moc output registers the argument type, which must be complete there.
Q_MOC_INCLUDE(<QQuickItem>)

// For QML: whether a modal popup (a sheet, a dialog, an alert) lies over an
// item, so that its pointer handlers leave alone the presses that Qt still
// hands them from above (a right click in a sheet opened the context menu of
// the list row under the sheet).
class OttavModalCover : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit OttavModalCover(QObject *parent = nullptr);

    Q_INVOKABLE bool covers(QQuickItem *item) const;
};
