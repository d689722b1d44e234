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
// scroll; the top one still dims and blocks everything below it. A top one
// that does not dim (a picker's list) leaves the highest one under it that
// does dimmed, so that the window behind a sheet stays dimmed while a
// picker in the sheet is open. A popup is modal again as declared once it
// is the top one, or closed.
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
    // Of the open modal popups, bottom first: the one to keep dimmed, if any.
    QObject *dimmedUnderTop(const QList<QObject *> &modal) const;
    void keepDimmed(QObject *popup);

    QPointer<OttavWindowOverlay> m_overlay;
    bool m_restackPending = false;
    // Each popup seen, as declared.
    struct Declared
    {
        bool isModal = false;
        bool dims = false;
    };
    QHash<QObject *, Declared> m_declared;
    // The popup kept dimmed under a top one that does not dim.
    QPointer<QObject> m_keptDimmed;
};
