#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// Tells a pane that a finger or the mouse tapped anything inside it, without
// taking part in the press: it watches its children's pointer events as a
// filter and lets every one of them through, so the control under the tap
// (a key of the bar, a header button, the terminal) still gets the whole
// tap. A handler laid over the pane instead held the presses back from the
// controls in a real window; one beneath them never heard of presses a
// control had accepted.
class WorkspacePaneTapWatcher : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit WorkspacePaneTapWatcher(QQuickItem *parent = nullptr);

Q_SIGNALS:
    // A press and release that stayed within the drag distance.
    void tapped();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    std::optional<QPointF> m_pressPosition;
};
