#include "support/BenchSshd.h"

#include "secrets/KeychainSecrets.h"
#include "support/SshdHosts.h"

#include <QDir>

using namespace Qt::StringLiterals;

BenchSshd::BenchSshd(QStringList extraConfig, Account account)
    : sshd(std::move(extraConfig))
    , m_signIn(account)
{
    if (account == Account::Bench)
        sshd.setAccount(LocalAccount::namedIn("OTTAVEL_BENCH_USER"));
}

bool BenchSshd::start()
{
    if (m_signIn == Account::Bench && !sshd.account().isValid()) {
        m_error = u"no plain account to sign in as: run the bench through its script in bench/, which makes one "
                  "and names it in OTTAVEL_BENCH_USER"_s;
        return false;
    }
    if (!sshd.start())
        return false;
    if (!files.isValid() || !sshd.account().giveTo(files.path())) {
        m_error = u"no folder for the account"_s;
        return false;
    }
    keyFile = keygen.writeKeyFile(u"client"_s, sshd.clientPrivateKey());
    host = accountKeyHost(1, u"Bench"_s, sshd);
    KeychainSecrets::saveHostKeyFingerprint(sshd.hostKeyFingerprint(), host.id);
    return true;
}

QString BenchSshd::errorString() const
{
    return m_error.isEmpty() ? sshd.errorString() : m_error;
}

QStringList BenchSshd::openSSHOptions(const QString &portOption, int port) const
{
    // The key exchange that libssh 0.10 agrees on with this sshd. OpenSSH's
    // own first choice, sntrup761x25519, costs its client about 100 ms more
    // per connection on a busy machine, work that our connections never do.
    // The cipher both agree on by default is the same (chacha20-poly1305).
    return {u"-F"_s, u"/dev/null"_s, u"-i"_s, keyFile, u"-o"_s, u"BatchMode=yes"_s, u"-o"_s,
            u"StrictHostKeyChecking=no"_s, u"-o"_s, u"UserKnownHostsFile=/dev/null"_s, u"-o"_s,
            u"LogLevel=ERROR"_s, u"-o"_s, u"KexAlgorithms=curve25519-sha256"_s, portOption,
            QString::number(port != 0 ? port : sshd.port())};
}

QString BenchSshd::destination() const
{
    return sshd.account().name() + u"@127.0.0.1"_s;
}

QStringList BenchSshd::openSshArguments(const QString &command) const
{
    QStringList arguments = QStringList{u"-tt"_s} + openSSHOptions(u"-p"_s) + QStringList{destination()};
    if (!command.isEmpty())
        arguments.append(command);
    return arguments;
}

QString BenchSshd::accountFolder(const QString &name) const
{
    const QString path = QDir(files.path()).filePath(name);
    return QDir().mkpath(path) && sshd.account().giveTo(path) ? path : QString();
}
