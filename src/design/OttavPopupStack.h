#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQmlIntegration/qqmlintegration.h>

class OttavWindowOverlay;

// Placed once in the window: of the modal popups open at once (a sheet, a
// sheet or dialog opened from it, an alert over those), only the top one is
// modal. Qt 6.4 lets a modal popup under another swallow the wheel and the
// drags meant for the one on top, so a sheet opened from a sheet would not
// scroll; the top one still dims and blocks everything below it. A popup
// is modal again as declared once it is the top one, or closed.
class OttavPopupStack : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

public:
    explicit OttavPopupStack(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

private:
    void scheduleRestack();
    void restack();

    QPointer<OttavWindowOverlay> m_overlay;
    bool m_restackPending = false;
    // Each popup seen, with whether it was declared modal.
    QHash<QObject *, bool> m_declaredModal;
};
