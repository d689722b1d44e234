#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Looks once, off the main thread, whether the system keyring can keep
// secrets, so that the window can say at start-up what is missing before a
// save fails for it.
class KeyringCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// What is missing and what to do; empty while checking and when the
    /// keyring is ready.
    Q_PROPERTY(QString advice READ advice NOTIFY adviceChanged)

public:
    explicit KeyringCheck(QObject *parent = nullptr);

    QString advice() const { return m_advice; }

Q_SIGNALS:
    void adviceChanged();

private:
    QString m_advice;
};
