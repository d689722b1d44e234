#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

class OttavTopModalPopup;
class QQuickItem;
class QQuickWindow;

// Attached to an item: whether a modal popup (a sheet, a dialog, an alert)
// lies over it. Qt still hands a press on such a popup to the pointer
// handlers of the items under it, which then took it from the popup's own
// (the host row under a sheet took a drag on a file row, and a right click
// there opened the menu of the tmux session under it). A handler enabled
// only while its item is not covered leaves the press to what lies on top:
//
//     DragHandler { enabled: !row.OttavModalCover.covered }
class OttavModalCover : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached to an item: OttavModalCover.covered")
    QML_ATTACHED(OttavModalCover)

    Q_PROPERTY(bool covered READ isCovered NOTIFY coveredChanged)

public:
    explicit OttavModalCover(QQuickItem *item);

    static OttavModalCover *qmlAttachedProperties(QObject *object);

    bool isCovered() const { return m_covered; }

Q_SIGNALS:
    void coveredChanged();

private:
    void follow(QQuickWindow *window);
    void update();

    QQuickItem *m_item;
    QPointer<OttavTopModalPopup> m_topModal;
    QMetaObject::Connection m_topModalChanged;
    bool m_covered = false;
};
