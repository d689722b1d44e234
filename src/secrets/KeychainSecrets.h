#pragma once

#include "secrets/KeychainSecretKind.h"
#include "platform/SecretStore.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Every secret of the app: hosts' passwords, private keys, passphrases and
// pinned host-key fingerprints, and the private keys and passphrases of
// reusable SSH keys. All of them are items of the shared SecretStore under one
// service; an item's account is its owner, "#" and its kind's name, the owner
// being a host's id or "ssh-key:" and a reusable key's id (upper-case UUID
// text). Values are the secret text as UTF-8.
//
// Stateless and synchronous: every call may come from any thread and blocks
// until the store answered. Reading an item protected by user presence also
// waits for the person, which the thread showing the prompt cannot do: there
// use readAsync.
//
// The plain forms (read giving an optional text, writes whose status may be
// ignored) suit callers for which any failure means "no secret". Callers that
// must fail closed use readResult and the returned statuses: a locked or
// unreachable keyring is not "no such item".
class KeychainSecrets
{
public:
    using Status = SecretStore::Status;

    struct ReadResult {
        Status status = Status::Failed;
        // The secret text; empty unless status is Success.
        QString value;

        bool isFound() const { return status == Status::Success; }
    };

    static QString service();
    // Why the keyring did not read, store or remove an item, for the person.
    static QString statusText(Status status);
    // The account of a host's secret: the host's id, "#" and the kind.
    static QString account(const QUuid &hostID, KeychainSecretKind kind);
    // The account of a reusable key's secret: "ssh-key:", the key's id, "#"
    // and the kind.
    static QString keyAccount(const QUuid &keyID, KeychainSecretKind kind);

    // Stores `value` under `account`, replacing the item in place. With both
    // flags the item is readable only after the person confirmed their
    // presence; when that cannot be had nothing is stored and the previous
    // item stays.
    static Status save(const QString &value, const QString &account, bool requireBiometrics,
                       bool allowAccessControl);

    // The secret, or nothing for any failure. `prompt` is the reason shown
    // when the item asks for the person's presence.
    static std::optional<QString> read(const QString &account, const std::optional<QString> &prompt = {});
    static ReadResult readResult(const QString &account, const std::optional<QString> &prompt = {});
    // readResult on a worker thread, for callers on the main thread, where
    // the presence prompt is shown.
    static QFuture<ReadResult> readAsync(const QString &account, const std::optional<QString> &prompt = {});
    // Items used together (a private key and its passphrase), read with at
    // most one presence prompt for all of them; results in account order.
    static QList<ReadResult> readTogether(const QStringList &accounts, const std::optional<QString> &prompt = {});
    static QFuture<QList<ReadResult>> readTogetherAsync(const QStringList &accounts,
                                                        const std::optional<QString> &prompt = {});

    // Removes the item; a missing item is no failure.
    static Status deleteItem(const QString &account);
    // Removes all four kinds of a host's items. Reports the first failure;
    // the other items are still removed.
    static Status deleteAllForHost(const QUuid &hostID);
    // Removes a reusable key's private key and passphrase.
    static Status deleteAllForKey(const QUuid &keyID);
    // deleteItem and deleteAllForKey on a worker thread, for callers on the
    // main thread, which must not wait for the keyring.
    static QFuture<Status> deleteItemAsync(const QString &account);
    static QFuture<Status> deleteAllForKeyAsync(const QUuid &keyID);

    // Pins a host's key: never protected by user presence, whatever the host
    // asks of its other secrets, since trust checks read it unattended.
    static Status saveHostKeyFingerprint(const QString &fingerprint, const QUuid &hostID);

    KeychainSecrets() = delete;
};
