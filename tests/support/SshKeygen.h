#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// OpenSSH's ssh-keygen as the reference for key files and fingerprints. Keys
// are made in a temporary folder of this object's own. Every call fails the
// current test (ADD_FAILURE) when ssh-keygen does not succeed; its output is
// not echoed, since it may hold key material.
class SshKeygen
{
public:
    SshKeygen();

    // A new private key file ("-t type", plus extra options such as "-b
    // 384"), encrypted with `passphrase` unless that is empty. Returns the
    // file's text.
    QString generate(const QString &name, const QString &type, const QString &passphrase = {},
                     const QStringList &extraArguments = {});

    // Writes a private-key text to a file of mode 0600 and returns its path.
    QString writeKeyFile(const QString &name, const QString &text);

    // "ssh-keygen -p": the key file encrypted anew with `newPassphrase`.
    // Returns the file's new text.
    QString reencrypt(const QString &name, const QString &oldPassphrase, const QString &newPassphrase);

    // "ssh-keygen -y": the public-key line of a private-key file.
    QString publicKeyLine(const QString &name, const QString &passphrase = {});
    // "ssh-keygen -lf": the "SHA256:..." fingerprint of a key file.
    QString fingerprint(const QString &name);

    QString path(const QString &name) const;

private:
    QString run(const QStringList &arguments);
    QString keyFileText(const QString &name) const;

    QTemporaryDir m_dir;
};
