#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

class OttavAlertQueue;

// An alert's place in its window's OttavAlertQueue: it is in line from the
// time the alert is wanted until it is neither wanted nor on screen, and
// the alert opens only while its turn is granted. Declared in the alert, so
// that the window is found through the objects holding it.
class OttavAlertTurn : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The alert's owner asks for it.
    Q_PROPERTY(bool wanted READ isWanted WRITE setWanted NOTIFY wantedChanged)
    // The alert is on screen, opening or closing included.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
    // First in line: the alert may open.
    Q_PROPERTY(bool granted READ isGranted NOTIFY grantedChanged)

public:
    explicit OttavAlertTurn(QObject *parent = nullptr);
    ~OttavAlertTurn() override;

    bool isWanted() const { return m_wanted; }
    void setWanted(bool wanted);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    bool isGranted() const { return m_granted; }

Q_SIGNALS:
    void wantedChanged();
    void shownChanged();
    void grantedChanged();

private:
    // Joins or leaves the line as the alert's state asks.
    void follow();
    void updateGranted();

    QPointer<OttavAlertQueue> m_queue;
    bool m_wanted = false;
    bool m_shown = false;
    bool m_granted = false;
};
