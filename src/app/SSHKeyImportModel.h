#pragma once

#include "app/SSHKeyForm.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "platform/PickerFolder.h"

#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <variant>

// The import sheet: an OpenSSH private key typed, pasted or read from a
// file, imported through the key store under the typed name. Every failure
// shows in the alert and leaves the fields as they were. The key text and
// the passphrase live only here and in the sheet's fields; they are wiped
// when the model goes with its sheet. The key store reads the key off the
// main thread; the sheet stays usable meanwhile, with Import disabled.
class SSHKeyImportModel : public SSHKeyForm
{
    Q_OBJECT
    QML_ELEMENT

    /// The whole key text.
    Q_PROPERTY(QString privateKey READ privateKey WRITE setPrivateKey NOTIFY privateKeyChanged)
    Q_PROPERTY(QString passphrase READ passphrase WRITE setPassphrase NOTIFY formChanged)
    /// False while the key text or name is blank, or an import is running.
    Q_PROPERTY(bool canImport READ canImport NOTIFY formChanged)
    /// The key is being read (decrypting it can take seconds).
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY formChanged)
    /// Where "Choose File" starts picking: ~/.ssh (home when there is none).
    Q_PROPERTY(QUrl pickFolder READ pickFolder CONSTANT)

public:
    // A picked key file is read only up to this size, the bound of every
    // key text: a key is a few KiB.
    static constexpr qint64 maximumKeyFileSize = maximumPrivateKeyTextSize;

    explicit SSHKeyImportModel(QObject *parent = nullptr);
    ~SSHKeyImportModel() override;

    QString privateKey() const { return m_privateKey; }
    void setPrivateKey(const QString &privateKey);
    QString passphrase() const { return m_passphrase; }
    void setPassphrase(const QString &passphrase);
    bool canImport() const;
    bool isImporting() const { return m_isImporting; }
    QUrl pickFolder() const { return QUrl::fromLocalFile(PickerFolder::sshFolder()); }

    // The file's text, or the alert's message for why it cannot be used. Only
    // a regular file is opened (a FIFO or a device would never end), and
    // only one of at most maximumKeyFileSize bytes of strict UTF-8.
    static std::variant<QString, QString> readKeyFile(const QString &path);
    // The name a picked file suggests: its name without the last extension,
    // trimmed ("work.key.pem" gives "work.key").
    static QString nameOfKeyFile(const QString &path);

    // Replaces the key text with the clipboard's text, unless that is blank
    // or larger than a key text may be.
    Q_INVOKABLE void pasteFromClipboard();
    // Replaces the key text with the file's; the name follows the file's
    // name while it still holds the store's suggestion or the name that the
    // file picked before gave it.
    Q_INVOKABLE void pickFile(const QUrl &file);
    // Shows the file picker's own failure.
    Q_INVOKABLE void pickFailed(const QString &message);
    // Starts the import; its end shows as `created` or in the alert.
    Q_INVOKABLE void performImport();
    // Drops the key text and the passphrase.
    Q_INVOKABLE void wipe();

Q_SIGNALS:
    void privateKeyChanged();

private:
    QString m_privateKey;
    QString m_passphrase;
    // The name that the last picked file gave the key; empty when none did.
    QString m_nameFromFile;
    bool m_isImporting = false;
};
