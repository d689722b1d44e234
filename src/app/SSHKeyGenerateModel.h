#pragma once

#include "app/SSHKeyForm.h"

#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// The generate sheet: a new unencrypted Ed25519 key under the typed name,
// its public-key line ending in the typed comment. A key the keyring refuses
// is not listed: the sheet stays open with the reason.
class SSHKeyGenerateModel : public SSHKeyForm
{
    Q_OBJECT
    QML_ELEMENT

    /// The public-key comment as typed; starts as "<login name>@ottavel".
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY formChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY formChanged)

public:
    explicit SSHKeyGenerateModel(QObject *parent = nullptr);

    // "<login name>@ottavel", "ottavel@ottavel" when the name is blank.
    static QString defaultComment(const QString &loginName);

    QString comment() const { return m_comment; }
    void setComment(const QString &comment);
    // Not while a key is being made and stored.
    bool canGenerate() const { return !m_isGenerating && hasName(); }

    // Makes and stores the key off the main thread; the sheet hears of it
    // when it is listed, or why not.
    Q_INVOKABLE void generate();

private:
    QString m_comment;
    bool m_isGenerating = false;
};
