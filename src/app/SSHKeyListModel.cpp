/*
 * Lists the key store's identities as rows, rebuilt whole whenever the store's identitiesChanged
 * fires. It serves the actions on a key named by its id text: copying or saving the public line,
 * presenting it on the public-key sheet, and deleting it after a confirmation that names the hosts
 * using it. Deletion removes the keychain items first and drops the row only when that succeeds.
 * The copied mark lives in CopyFeedback, and a change of it redraws only the rows it leaves and
 * reaches.
 */
#include "app/SSHKeyListModel.h"

#include "app/PublicKeyExport.h"
#include "common/VisibleText.h"
#include "secrets/KeychainSecrets.h"
#include "platform/ContextContinuation.h"
#include "common/UuidText.h"

#include <QLocale>

using namespace Qt::StringLiterals;

SSHKeyListModel::SSHKeyListModel(QObject *parent)
    : SSHKeyListModel(TerminalRepeatScheduler::eventLoop(), parent)
{
}

SSHKeyListModel::SSHKeyListModel(TerminalRepeatScheduler &scheduler, QObject *parent)
    : QAbstractListModel(parent)
    , m_copy(scheduler, [this] { copiedKeyChanged(); })
{
}

void SSHKeyListModel::setKeyStore(SSHKeyStore *keyStore)
{
    if (m_keyStore == keyStore)
        return;
    if (m_keyStore)
        disconnect(m_keyStore, nullptr, this, nullptr);
    // A full reset, since every row comes from the new store's list.
    beginResetModel();
    m_keyStore = keyStore;
    endResetModel();
    if (m_keyStore)
        connect(m_keyStore, &SSHKeyStore::identitiesChanged, this, &SSHKeyListModel::resetRows);
    Q_EMIT keyStoreChanged();
    Q_EMIT listChanged();
}

void SSHKeyListModel::setHostStore(HostStore *hostStore)
{
    if (m_hostStore == hostStore)
        return;
    m_hostStore = hostStore;
    Q_EMIT hostStoreChanged();
    // deletionChanged is sent too, because the deletion message lists the hosts of this store.
    Q_EMIT deletionChanged();
}

QList<SSHKeyIdentity> SSHKeyListModel::identities() const
{
    return m_keyStore ? m_keyStore->identities() : QList<SSHKeyIdentity>();
}

std::optional<SSHKeyIdentity> SSHKeyListModel::identity(const QString &keyID) const
{
    // A text that is not a UUID matches no key.
    const auto id = UuidText::parse(keyID);
    if (!id)
        return std::nullopt;
    for (const SSHKeyIdentity &listed : identities()) {
        if (listed.id == *id)
            return listed;
    }
    return std::nullopt;
}

int SSHKeyListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(identities().size());
}

QVariant SSHKeyListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Each call copies the store's list, and rows index straight into it, so the row order is the
    // store's order.
    const SSHKeyIdentity identity = identities().at(index.row());
    switch (role) {
    case KeyIdRole:
        return identity.idText();
    case Qt::DisplayRole:
    case NameRole:
        return identity.listedName();
    case AlgorithmRole:
        return identity.algorithm.toUpper();
    case FingerprintRole:
        return identity.fingerprintText();
    case CreatedTextRole:
        // createdAt is turned to local time before its date is taken, so the day shown is the
        // local one, in the locale's short form.
        return u"Created "_s + QLocale().toString(identity.createdAt.toLocalTime().date(), QLocale::ShortFormat);
    case PublicKeyRole:
        return identity.publicKey;
    case CopiedRole:
        // True for just the row whose id text CopyFeedback holds as the copied key.
        return identity.idText() == m_copy.copiedKey();
    }
    return {};
}

QHash<int, QByteArray> SSHKeyListModel::roleNames() const
{
    return {
        {KeyIdRole, "keyId"},
        {NameRole, "name"},
        {AlgorithmRole, "algorithm"},
        {FingerprintRole, "fingerprint"},
        {CreatedTextRole, "createdText"},
        {PublicKeyRole, "publicKey"},
        {CopiedRole, "copied"},
    };
}

void SSHKeyListModel::resetRows()
{
    beginResetModel();
    endResetModel();
    Q_EMIT listChanged();
}

QString SSHKeyListModel::deletionButtonTitle() const
{
    return m_deleting ? u"Delete "_s + VisibleText::isolated(m_deleting->listedName()) : QString();
}

QString SSHKeyListModel::deletionMessage() const
{
    if (!m_deleting)
        return {};
    QString message = u"The private key material will be removed from the system keyring. This cannot be undone."_s;
    QStringList users;
    // Without a host store, no host is named.
    for (const Host &host : m_hostStore ? m_hostStore->hosts() : QList<Host>()) {
        if (host.keyIdentityID == m_deleting->id)
            users.append(VisibleText::quoted(host.name));
    }
    // One user gets a singular sentence; two or more are joined with ", " and end with a period;
    // none adds nothing.
    if (users.size() == 1)
        message += u" The host "_s + users.first() + u" signs in with it and will not connect until it is given another key."_s;
    else if (!users.isEmpty())
        message += u" These hosts sign in with it and will not connect until they are given another key: "_s
            + users.join(u", "_s) + u'.';
    return message;
}

std::optional<QUuid> SSHKeyListModel::copiedKeyID() const
{
    // An empty mark or a non-UUID text gives nullopt.
    return UuidText::parse(m_copy.copiedKey());
}

void SSHKeyListModel::copyPublicKey(const QString &keyID)
{
    // The mark is keyed by the id text, which data() compares for CopiedRole.
    if (const auto listed = identity(keyID))
        m_copy.copy(listed->idText(), listed->publicKey);
}

void SSHKeyListModel::copiedKeyChanged()
{
    // Both the row that loses the mark and the row that gains it redraw.
    const QStringList changedKeys{m_copiedRowKey, m_copy.copiedKey()};
    m_copiedRowKey = m_copy.copiedKey();
    const QList<SSHKeyIdentity> listed = identities();
    for (int row = 0; row < listed.size(); ++row) {
        if (changedKeys.contains(listed.at(row).idText()))
            Q_EMIT dataChanged(index(row), index(row), {CopiedRole});
    }
}

void SSHKeyListModel::showPublicKey(const QString &keyID)
{
    if (const auto listed = identity(keyID))
        present({listed->id, listed->publicKey, listed->listedName()});
}

void SSHKeyListModel::savePublicKey(const QString &keyID, const QUrl &file)
{
    const auto listed = identity(keyID);
    if (!listed)
        return;
    const QString failure = PublicKeyExport::save(file, listed->publicKey);
    if (!failure.isEmpty())
        Q_EMIT saveFailed(failure);
}

QString SSHKeyListModel::publicKeyFileName(const QString &keyID) const
{
    const auto listed = identity(keyID);
    return listed ? PublicKeyExport::fileName(listed->listedName()) : QString();
}

void SSHKeyListModel::requestDeletion(const QString &keyID)
{
    // An unknown id sets m_deleting to nullopt, which clears any pending request.
    m_deleting = identity(keyID);
    Q_EMIT deletionChanged();
}

void SSHKeyListModel::cancelDeletion()
{
    if (!m_deleting)
        return;
    m_deleting.reset();
    Q_EMIT deletionChanged();
}

void SSHKeyListModel::confirmDeletion()
{
    if (!m_deleting)
        return;
    const QUuid id = m_deleting->id;
    // The request is cleared before the deletion starts, so the confirmation closes at once while
    // the keyring work runs.
    m_deleting.reset();
    deleteIdentity(id);
    Q_EMIT deletionChanged();
}

void SSHKeyListModel::deleteIdentity(const QUuid &id)
{
    if (!m_keyStore)
        return;
    // The private half goes first, off this thread: a key whose items could
    // not be removed stays listed, so the person can try again.
    continueInContext(KeychainSecrets::deleteAllForKeyAsync(id), this,
                      [this, id](const QFuture<KeychainSecrets::Status> &removed) {
        // The failure's status text goes to setDeletionError, and the list is left untouched.
        if (removed.result() != KeychainSecrets::Status::Success) {
            setDeletionError(KeychainSecrets::statusText(removed.result()));
            return;
        }
        // The store is read again here, since setKeyStore may have changed or cleared it while the
        // keychain work ran.
        if (m_keyStore) {
            QList<SSHKeyIdentity> remaining = m_keyStore->identities();
            // Every identity with this id goes, and the rest keep their order.
            remaining.removeIf([&](const SSHKeyIdentity &listed) { return listed.id == id; });
            m_keyStore->setIdentities(remaining);
            // Its private half is gone: the key stays deleted whatever the
            // disk says. A list that is not written is told, and written
            // once it can.
            m_keyStore->save();
        }
        // This is sent even without a store, so the deletion state is read again.
        Q_EMIT deletionChanged();
    });
}

void SSHKeyListModel::setDeletionError(const QString &message)
{
    m_deletionError = message;
    Q_EMIT deletionChanged();
}

void SSHKeyListModel::clearDeletionError()
{
    if (m_deletionError.isEmpty())
        return;
    m_deletionError.clear();
    Q_EMIT deletionChanged();
}

void SSHKeyListModel::queuePublicKeyPresentation(const SSHKeyIdentity &identity)
{
    // The presentation is only kept; nothing shows until presentPendingPublicKey is called.
    m_pendingPresentation = PublicKeyPresentation{identity.id, identity.publicKey, identity.listedName()};
}

void SSHKeyListModel::presentPendingPublicKey()
{
    if (!m_pendingPresentation)
        return;
    // It is copied and cleared before present, so a second call shows nothing.
    const PublicKeyPresentation pending = *m_pendingPresentation;
    m_pendingPresentation.reset();
    present(pending);
}

void SSHKeyListModel::present(const PublicKeyPresentation &presentation)
{
    // A new presentation replaces any one already presented.
    m_presentation = presentation;
    Q_EMIT presentationChanged();
}

void SSHKeyListModel::dismissPublicKey()
{
    if (!m_presentation)
        return;
    m_presentation.reset();
    Q_EMIT presentationChanged();
}
