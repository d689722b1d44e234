#include "support/BenchSshd.h"

#include "model/KeychainSecrets.h"
#include "support/SshdHosts.h"

using namespace Qt::StringLiterals;

BenchSshd::BenchSshd(QStringList extraConfig)
    : sshd(std::move(extraConfig))
{
}

bool BenchSshd::start()
{
    if (!sshd.start())
        return false;
    keyFile = keygen.writeKeyFile(u"client"_s, sshd.clientPrivateKey());
    host = rootKeyHost(1, u"Bench"_s, sshd);
    KeychainSecrets::saveHostKeyFingerprint(sshd.hostKeyFingerprint(), host.id);
    return true;
}

QStringList BenchSshd::openSSHOptions(const QString &portOption, int port) const
{
    return {u"-F"_s, u"/dev/null"_s, u"-i"_s, keyFile, u"-o"_s, u"BatchMode=yes"_s, u"-o"_s,
            u"StrictHostKeyChecking=no"_s, u"-o"_s, u"UserKnownHostsFile=/dev/null"_s, u"-o"_s,
            u"LogLevel=ERROR"_s, portOption, QString::number(port != 0 ? port : sshd.port())};
}

QStringList BenchSshd::openSshArguments(const QString &command) const
{
    return QStringList{u"-tt"_s} + openSSHOptions(u"-p"_s) + QStringList{u"root@127.0.0.1"_s, command};
}
