/*
 * Drives the ssh-keygen program through QProcess, one synchronous run at a time with a one-minute
 * limit, on files inside the object's own temporary folder. generate and reencrypt change a key
 * file and then read it back; publicKeyLine and fingerprint return ssh-keygen's output. Failures
 * are recorded with ADD_FAILURE and yield an empty string, and the test goes on.
 */
#include "support/SshKeygen.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

SshKeygen::SshKeygen() = default;

QString SshKeygen::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString SshKeygen::run(const QStringList &arguments)
{
    QProcess process;
    process.start(u"ssh-keygen"_s, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the first argument is printed, so passphrases further on stay out of the log.
        ADD_FAILURE() << "ssh-keygen failed: " << arguments.first().toStdString();
        return {};
    }
    // Trimmed so the trailing newline is not part of the returned line.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString SshKeygen::generate(const QString &name, const QString &type, const QString &passphrase,
                            const QStringList &extraArguments)
{
    // -q silences progress and -C sets the comment stored in the key; an empty passphrase given to
    // -N leaves the key unencrypted.
    run(QStringList{u"-q"_s, u"-t"_s, type, u"-N"_s, passphrase, u"-C"_s, u"stored comment"_s, u"-f"_s, path(name)}
        + extraArguments);
    return keyFileText(name);
}

QString SshKeygen::reencrypt(const QString &name, const QString &oldPassphrase, const QString &newPassphrase)
{
    run({u"-q"_s, u"-p"_s, u"-P"_s, oldPassphrase, u"-N"_s, newPassphrase, u"-f"_s, path(name)});
    return keyFileText(name);
}

QString SshKeygen::keyFileText(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no key file was written";
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString SshKeygen::writeKeyFile(const QString &name, const QString &text)
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        ADD_FAILURE() << "the key file could not be written";
        return {};
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

QString SshKeygen::publicKeyLine(const QString &name, const QString &passphrase)
{
    return run({u"-y"_s, u"-P"_s, passphrase, u"-f"_s, path(name)});
}

QString SshKeygen::fingerprint(const QString &name)
{
    // "256 SHA256:... comment (ED25519)"
    return run({u"-l"_s, u"-f"_s, path(name)}).section(u' ', 1, 1);
}
