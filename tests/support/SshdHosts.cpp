#include "support/SshdHosts.h"

#include "secrets/KeychainSecrets.h"
#include "support/HostFixtures.h"
#include "support/SshdFixture.h"

using namespace Qt::StringLiterals;

Host accountKeyHost(uint idNumber, const QString &name, const SshdFixture &sshd)
{
    Host host = testHost(idNumber, name, u"127.0.0.1"_s, sshd.account().name(), sshd.port());
    // Only the key host switches its auth method; passwordHost keeps whatever testHost set.
    host.authMethod = AuthMethod::privateKey;
    // The fixture's client private key is stored under this host's own id, so every host made here
    // has its own copy of the key.
    KeychainSecrets::save(sshd.clientPrivateKey(), KeychainSecrets::account(host.id, KeychainSecretKind::privateKey),
                          false, false);
    return host;
}

Host passwordHost(uint idNumber, const QString &name, const SshdFixture &sshd, const QString &username,
                  const QString &password)
{
    Host host = testHost(idNumber, name, u"127.0.0.1"_s, username, sshd.port());
    KeychainSecrets::save(password, KeychainSecrets::account(host.id, KeychainSecretKind::password), false, false);
    return host;
}

std::optional<QString> pinnedFingerprint(const QUuid &hostID)
{
    return KeychainSecrets::read(KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint));
}

std::optional<std::pair<QString, QString>> testAccount()
{
    const QString user = qEnvironmentVariable("OTTAVEL_TEST_USER");
    const QString password = qEnvironmentVariable("OTTAVEL_TEST_PASSWORD");
    // If either variable is empty, the result is nullopt, so tests relying on this account can
    // tell that it is not configured.
    if (user.isEmpty() || password.isEmpty())
        return std::nullopt;
    return std::pair{user, password};
}
