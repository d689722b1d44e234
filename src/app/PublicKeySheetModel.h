#pragma once

#include "app/CopyFeedback.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

// The public-key sheet: one OpenSSH public-key line, handed out exactly as
// given, by the clipboard or as a ".pub" file. Reads and writes no stored
// data.
class PublicKeySheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The line shown and handed out.
    Q_PROPERTY(QString publicKey READ publicKey WRITE setPublicKey NOTIFY publicKeyChanged)
    /// The name of the key the line belongs to, empty when it has none.
    Q_PROPERTY(QString keyName READ keyName WRITE setKeyName NOTIFY keyNameChanged)
    /// The file name "Save Public Key…" offers: the key's name with ".pub".
    Q_PROPERTY(QString fileName READ fileName NOTIFY keyNameChanged)
    /// The copy button shows "Copied": until 2 s after the latest copy.
    Q_PROPERTY(bool didCopy READ didCopy NOTIFY didCopyChanged)

public:
    explicit PublicKeySheetModel(QObject *parent = nullptr);
    // With the scheduler that times the "Copied" state (tests: a manual clock).
    explicit PublicKeySheetModel(TerminalRepeatScheduler &scheduler, QObject *parent = nullptr);

    QString publicKey() const { return m_publicKey; }
    void setPublicKey(const QString &publicKey);
    QString keyName() const { return m_keyName; }
    void setKeyName(const QString &keyName);
    QString fileName() const;
    bool didCopy() const { return !m_copy.copiedKey().isEmpty(); }

    Q_INVOKABLE void copyPublicKey();
    // Writes the line to the picked file; a failure is reported by
    // saveFailed.
    Q_INVOKABLE void savePublicKey(const QUrl &file);

Q_SIGNALS:
    void publicKeyChanged();
    void keyNameChanged();
    void didCopyChanged();
    void saveFailed(const QString &message);

private:
    QString m_publicKey;
    QString m_keyName;
    CopyFeedback m_copy;
};
