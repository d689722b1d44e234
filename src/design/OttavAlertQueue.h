#pragma once

#include <QList>
#include <QObject>

class OttavAlertTurn;
class QQuickWindow;

// The alerts of one window that take turns (the terminal sessions'): of
// those that want to show, the one that asked first shows, and the next
// only once it has closed or gone. Alerts raised together (several sessions
// failing at once) so come one after another, never over each other, and
// the next never opens while the one before is still being taken down (the
// press that answered it, the end of the session that held it). One per
// window, made by the first alert that asks.
class OttavAlertQueue : public QObject
{
    Q_OBJECT

public:
    static OttavAlertQueue *of(QQuickWindow *window);

    // At the back of the line; a turn already in it keeps its place. A turn
    // leaves before it is destroyed.
    void join(OttavAlertTurn *turn);
    void leave(OttavAlertTurn *turn);
    // Whether the turn is first in line: its alert may show.
    bool isFirst(const OttavAlertTurn *turn) const;

Q_SIGNALS:
    // Another turn came first: at once for one that joined an empty line,
    // and after the event that made the first one leave, never within it.
    void firstChanged();

private:
    explicit OttavAlertQueue(QQuickWindow *window);

    QList<OttavAlertTurn *> m_line;
};
