/*
 * Backs the host editor: the typed fields are held as text, and a credentials form and a
 * terminal-profile form are embedded, with their change signals forwarded as formChanged. load()
 * runs once; for an existing host it fills the fields and reads the host's secrets and trusted
 * host key. save() first checks canSave, the credentials form's refusals and whether the store
 * would take the host. It then runs the credentials' keyring writes on a worker and, back in this
 * object's context, upserts the host only if those writes succeeded, then wipes the held secrets.
 * Failures are reported through showError.
 */
#include "hosts/HostEditorModel.h"

#include "common/VisibleText.h"
#include "hosts/HostAddressText.h"
#include "hosts/JumpHostNote.h"
#include "hosts/PickerOption.h"
#include "stores/HostStore.h"
#include "secrets/KeyringAdvice.h"
#include "stores/LastTmuxSession.h"
#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "records/TmuxSessionName.h"
#include "common/UuidText.h"
#include "platform/SecretServiceProbe.h"
#include "platform/UserPresence.h"
#include "platform/ContextContinuation.h"
#include "platform/WorkerFuture.h"

#include <QCoroFuture>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What a save's keyring work ended with, and what the keyring lacks when it
// failed.
struct SaveOutcome
{
    // Failed by default, so an outcome whose status was never set counts as a failure.
    KeychainSecrets::Status status = KeychainSecrets::Status::Failed;
    // Stays empty on success; on failure it holds keyringAdvice(), which starts with two newlines
    // when there is any advice.
    QString advice;
};

} // namespace

// m_newHostID is made once per editor, so every makeHost call for a new host gives the same id.
HostEditorModel::HostEditorModel(QObject *parent)
    : QObject(parent)
    , m_newHostID(UuidText::make())
    , m_tmuxSessionName(Host::defaultTmuxSessionName())
    , m_credentials(this)
    , m_terminalProfile(this)
{
    // Both subforms report changes through the editor's single formChanged signal, so the editor's
    // bindings react to either one.
    connect(&m_credentials, &HostCredentialsForm::credentialsChanged, this, &HostEditorModel::formChanged);
    connect(&m_terminalProfile, &HostTerminalProfileForm::profileChanged, this, &HostEditorModel::formChanged);
    // A key saved as reusable opens the public-key sheet; the form has already put that key's line
    // into generatedPublicKey.
    connect(&m_credentials, &HostCredentialsForm::reusableKeySaved, this, [this] { setShowPublicKeySheet(true); });
}

// Emits formChanged only when the value really differs, so a binding that writes back the same
// value emits nothing. This works for any T with == and assignment, including the std::optional
// fields.
template <typename T>
void HostEditorModel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT formChanged();
}

void HostEditorModel::setStore(HostStore *store)
{
    if (m_store == store)
        return;
    // Drops every connection from the old store to this editor before the new store is connected.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // The jump-host choice and Save follow the saved hosts.
    if (m_store)
        connect(m_store, &HostStore::hostsChanged, this, &HostEditorModel::formChanged);
    Q_EMIT formChanged();
}

void HostEditorModel::setKeyStore(SSHKeyStore *keyStore)
{
    m_credentials.setKeyStore(keyStore);
}

QVariant HostEditorModel::existingHostValue() const
{
    return m_existing ? QVariant::fromValue(*m_existing) : QVariant();
}

void HostEditorModel::setExistingHost(const QVariant &host)
{
    // Any variant that does not hold a Host, such as an empty QVariant, makes this a new-host
    // editor.
    std::optional<Host> existing;
    if (host.metaType() == QMetaType::fromType<Host>())
        existing = host.value<Host>();
    assign(m_existing, existing);
}

QString HostEditorModel::title() const
{
    return m_existing ? u"Edit Host"_s : u"New Host"_s;
}

void HostEditorModel::setName(const QString &name)
{
    assign(m_name, name);
}

void HostEditorModel::setHostname(const QString &hostname)
{
    assign(m_hostname, hostname);
}

void HostEditorModel::setPort(const QString &port)
{
    assign(m_port, port);
}

void HostEditorModel::setUsername(const QString &username)
{
    assign(m_username, username);
}

QString HostEditorModel::jumpHostIDText() const
{
    return m_jumpHostID ? UuidText::toString(*m_jumpHostID) : QString();
}

void HostEditorModel::setJumpHostID(const QString &idText)
{
    // The picker's "None" row carries an empty value, and that text is parsed like any other.
    assign(m_jumpHostID, UuidText::parse(idText));
}

QList<Host> HostEditorModel::savedHosts() const
{
    return m_store ? m_store->hosts() : QList<Host>();
}

QList<Host> HostEditorModel::jumpHostCandidates() const
{
    // Passes the edited host's id, or none for a new host, so Host::jumpHostCandidates can take
    // the host itself into account.
    return Host::jumpHostCandidates(savedHosts(), m_existing ? std::optional<QUuid>(m_existing->id) : std::nullopt);
}

QVariantList HostEditorModel::jumpHostOptions() const
{
    // The "None" row comes first, with an empty value.
    QVariantList rows{pickerOption(QString(), u"None"_s)};
    for (const Host &host : jumpHostCandidates())
        rows.append(pickerOption(UuidText::toString(host.id), host.name));
    return rows;
}

std::optional<Host> HostEditorModel::selectedJumpHost() const
{
    if (!m_jumpHostID)
        return std::nullopt;
    const QList<Host> candidates = jumpHostCandidates();
    const auto host = std::ranges::find(candidates, *m_jumpHostID, &Host::id);
    // An id that is no longer among the candidates, for example a host deleted meanwhile, yields
    // no jump host.
    return host == candidates.cend() ? std::nullopt : std::optional<Host>(*host);
}

bool HostEditorModel::isJumpHostSelectionValid() const
{
    // Having no jump host is always valid; a chosen id must still resolve to a host.
    return !m_jumpHostID || hasSelectedJumpHost();
}

QString HostEditorModel::jumpHostNote() const
{
    return JumpHostNote::forChoice(savedHosts(), m_existing ? std::optional<QUuid>(m_existing->id) : std::nullopt,
                                   m_jumpHostID);
}

QString HostEditorModel::bastionText() const
{
    const std::optional<Host> jumpHost = selectedJumpHost();
    return jumpHost ? hostAddressText(*jumpHost) : QString();
}

void HostEditorModel::setFavorite(bool favorite)
{
    assign(m_favorite, favorite);
}

void HostEditorModel::setGroup(const QString &group)
{
    assign(m_group, group);
}

void HostEditorModel::setTags(const QString &tags)
{
    assign(m_tags, tags);
}

void HostEditorModel::setAttachTmux(bool attach)
{
    assign(m_attachTmux, attach);
}

void HostEditorModel::setTmuxSessionName(const QString &name)
{
    assign(m_tmuxSessionName, name);
}

QString HostEditorModel::tmuxFooter() const
{
    if (!m_attachTmux) {
        return u"Keep your session alive across flaky mobile connections. When enabled, Ottavel attaches to "
               u"(or creates) a named tmux session automatically. Requires tmux on the server, otherwise "
               u"Ottavel falls back to a normal shell."_s;
    }
    // An empty session name shows the default name, the same one the constructor fills in.
    const QString session = m_tmuxSessionName.isEmpty() ? Host::defaultTmuxSessionName() : m_tmuxSessionName;
    // Styled text: the typed name is escaped so it shows as written, and
    // isolated so that an override in it cannot reverse the sentence.
    return u"On connect, Ottavel runs <tt>tmux new-session -A -s "_s + VisibleText::isolated(session).toHtmlEscaped()
        + u"</tt> when tmux is available. It attaches to that session if it already exists, or creates it. "
          u"Your work survives dropped connections \u2014 just reconnect to pick up where you left off."_s;
}

void HostEditorModel::setRequireBiometrics(bool require)
{
    assign(m_requireBiometrics, require);
}

std::optional<qint64> HostEditorModel::parsedPort(const QString &text)
{
    // \A and \z anchor the whole text, so "22 " and "2 2" fail. A sign is accepted, so "-1" parses
    // and Host::isValidPort rejects it. Overflowing text such as "99999999999999999999" fails
    // toLongLong and gives none.
    static const QRegularExpression number(u"\\A[+-]?[0-9]+\\z"_s);
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool HostEditorModel::isValidPort(const QString &text)
{
    const std::optional<qint64> port = parsedPort(text);
    return port && Host::isValidPort(*port);
}

bool HostEditorModel::canSave() const
{
    // The name is checked untrimmed, while hostname and username must contain more than
    // whitespace. Saving is also blocked while credentials load, while the host's own key is being
    // checked and while a save is running.
    return !m_name.isEmpty() && !TextFolding::trimmed(m_hostname).isEmpty()
        && !TextFolding::trimmed(m_username).isEmpty() && isValidPort(m_port) && isJumpHostSelectionValid()
        && m_credentials.isKeySelectionValid() && !m_credentials.isPerHostKeyMissing() && !m_credentials.isLoading()
        && !m_credentials.isCheckingPerHostKey() && !m_isSaving;
}

void HostEditorModel::load()
{
    // Runs only once per editor, so a later change of existing host is not loaded again.
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    if (!m_existing) {
        m_terminalProfile.loadForNewHost();
        return;
    }
    loadFields(*m_existing);
    loadSecrets(*m_existing);
}

void HostEditorModel::loadFields(const Host &host)
{
    // Fields are set directly rather than through assign, so a single formChanged follows them
    // all.
    m_name = host.name;
    m_hostname = host.hostname;
    m_port = QString::number(host.port);
    m_username = host.username;
    m_favorite = host.favorite;
    m_group = host.groupText();
    m_tags = host.tags.join(u", "_s);
    m_attachTmux = host.attachTmux;
    m_tmuxSessionName = host.tmuxSessionName;
    m_jumpHostID = Host::validatedJumpHostID(host.jumpHostID, host.id, savedHosts());
    m_requireBiometrics = host.requireBiometrics;
    m_terminalProfile.load(host.terminalProfile);
    Q_EMIT formChanged();
}

QCoro::Task<> HostEditorModel::loadSecrets(Host host)
{
    // The editor may be destroyed while a read is awaited, and the QPointer turns that into an
    // early return.
    QPointer<HostEditorModel> self(this);
    const std::optional<QString> prompt = host.requireBiometrics
        ? std::optional<QString>(u"Authenticate to edit "_s + VisibleText::isolated(host.name))
        : std::nullopt;
    // Both reads start now: the trusted key is never protected, and the
    // credentials may wait for the person.
    QCoro::Task<> credentials = m_credentials.load(host, prompt);
    // The credentials task is awaited only after the trust read, so its completion is still
    // collected.
    co_await readHostKeyTrust(host.id);
    if (!self)
        co_return;
    co_await std::move(credentials);
}

QCoro::Task<> HostEditorModel::readHostKeyTrust(QUuid hostID)
{
    QPointer<HostEditorModel> self(this);
    assign(m_hostKeyTrust, HostKeyTrust::Checking);
    const KeychainSecrets::ReadResult result =
        co_await KeychainSecrets::readAsync(KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint));
    if (!self)
        co_return;
    // Found gives Trusted and NotFound gives NotTrusted; every other status gives Unknown.
    if (result.isFound())
        assign(m_hostKeyTrust, HostKeyTrust::Trusted);
    else if (result.status == KeychainSecrets::Status::NotFound)
        assign(m_hostKeyTrust, HostKeyTrust::NotTrusted);
    else
        assign(m_hostKeyTrust, HostKeyTrust::Unknown);
}

Host HostEditorModel::makeHost() const
{
    Host host;
    host.id = m_existing ? m_existing->id : m_newHostID;
    host.name = m_name;
    host.hostname = TextFolding::trimmed(m_hostname);
    // 22 is only a fallback, because save calls this only after canSave has required a valid port.
    host.port = parsedPort(m_port).value_or(22);
    host.username = TextFolding::trimmed(m_username);
    host.authMethod = m_credentials.authMethod();
    host.keyIdentityID = m_credentials.resolvedKeyIdentityID();
    host.favorite = m_favorite;
    host.group = trimmedNonEmpty(m_group);
    host.tags = Host::parseTags(m_tags);
    // A new host has no last connection; an edited host keeps its own.
    host.lastConnectedAt = m_existing ? m_existing->lastConnectedAt : std::nullopt;
    host.attachTmux = m_attachTmux;
    host.tmuxSessionName = m_tmuxSessionName;
    // Validated again at save, because the saved hosts may have changed since the editor was
    // loaded.
    host.jumpHostID = Host::validatedJumpHostID(m_jumpHostID, host.id, savedHosts());
    host.terminalProfile = m_terminalProfile.makeTerminalProfile();
    host.requireBiometrics = m_requireBiometrics;
    // Every call stamps the current UTC time.
    host.modifiedAt = QDateTime::currentDateTimeUtc();
    return host;
}

void HostEditorModel::rememberTmuxSession(const Host &host) const
{
    if (!host.attachTmux) {
        forgetLastTmuxSession(host.id);
        return;
    }
    // An unchanged name leaves the session the host last attached alone.
    if (!m_existing || host.tmuxSessionName != m_existing->tmuxSessionName)
        rememberLastTmuxSession(TmuxSessionName::sanitized(host.tmuxSessionName), host.id);
}

QString HostEditorModel::keyringAdvice()
{
    // Probes the secret service anew on each call; save calls it on the worker, and only after a
    // failure.
    const QString advice = KeyringAdvice::text(SecretServiceProbe::check());
    return advice.isEmpty() ? QString() : u"\n\n"_s + advice;
}

bool HostEditorModel::save()
{
    // Without a store it returns false and shows no error.
    if (!canSave() || !m_store)
        return false;
    // Checked before perHostKeyRefusal, so a key that is too large gets its own message.
    if (m_credentials.isPerHostKeyOversized()) {
        showError(u"Couldn\u2019t Save Host"_s,
                  u"The pasted key is too large to be a private key (over 1 MiB)."_s);
        return false;
    }
    if (const std::optional<QString> refusal = m_credentials.perHostKeyRefusal()) {
        showError(u"Couldn\u2019t Save Host"_s, *refusal);
        return false;
    }
    const Host host = makeHost();
    // Before its secrets are stored: a host the list does not take leaves
    // nothing behind.
    if (const std::optional<QString> refusal = m_store->refusalOfUpsert({host})) {
        showError(u"Couldn\u2019t Save Host"_s, *refusal);
        return false;
    }
    // Set before the worker starts, so canSave is false and a second save cannot begin meanwhile.
    setSaving(true);
    const QFuture<SaveOutcome> writing =
        onWorker([writes = m_credentials.secretWrites(host.id, host.requireBiometrics)] {
            SaveOutcome outcome{writes(), {}};
            if (outcome.status != KeychainSecrets::Status::Success)
                outcome.advice = keyringAdvice();
            return outcome;
        });
    // The callback runs in this object's context, and host is captured by value, so the upserted
    // host is the one that was checked, not a later edit.
    continueInContext(writing, this, [this, host](const QFuture<SaveOutcome> &written) {
        finishSave(host, written.result().status, written.result().advice);
    });
    return true;
}

void HostEditorModel::finishSave(const Host &host, KeychainSecrets::Status status, const QString &advice)
{
    setSaving(false);
    // On failure the store is left unchanged and the form keeps its secrets, so saving can be
    // tried again.
    if (status != KeychainSecrets::Status::Success) {
        showError(u"Couldn\u2019t Save Host"_s,
                  u"The host was not saved because its credentials could not be stored. "_s
                      + KeychainSecrets::statusText(status) + advice);
        return;
    }
    // The tmux session is remembered and the store updated only after the secrets were stored.
    rememberTmuxSession(host);
    if (m_store)
        m_store->upsert(host);
    // Wiped after the upsert; nothing more can be saved from this form.
    m_credentials.wipe();
    Q_EMIT saved();
}

void HostEditorModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    Q_EMIT formChanged();
}

void HostEditorModel::forgetTrustedHostKey()
{
    // A new host has no stored host-key fingerprint to forget.
    if (!m_existing)
        return;
    const QString account = KeychainSecrets::account(m_existing->id, KeychainSecretKind::hostKeyFingerprint);
    continueInContext(KeychainSecrets::deleteItemAsync(account), this,
                      [this](const QFuture<KeychainSecrets::Status> &removed) {
        if (removed.result() != KeychainSecrets::Status::Success) {
            showError(u"Couldn\u2019t Forget Host Key"_s, KeychainSecrets::statusText(removed.result()));
            return;
        }
        // Trust changes to NotTrusted only once the deletion has succeeded.
        assign(m_hostKeyTrust, HostKeyTrust::NotTrusted);
    });
}

void HostEditorModel::generatePerHostKey()
{
    // Username and hostname are passed untrimmed, as typed, to form the key's comment.
    if (m_credentials.generatePerHostKey(m_username, m_hostname))
        setShowPublicKeySheet(true);
    else
        showError(u"Couldn\u2019t Generate Key"_s, u"A new key could not be generated."_s);
}

QString HostEditorModel::protectionCaption()
{
    // Protection::None breaks out of the switch to the final message.
    switch (UserPresence::sharedProtection()) {
    case UserPresence::Protection::DesktopAuthentication:
        return u"Connecting asks for your own password in the desktop\u2019s authentication dialog."_s;
    case UserPresence::Protection::InAppConfirmation:
        return u"This desktop runs no authentication agent, so connecting asks for a confirmation inside Ottavel: "
               u"it stops an accidental connection, not someone using your unlocked desktop."_s;
    case UserPresence::Protection::None:
        break;
    }
    return u"Nothing on this device can confirm your presence, so a protected host\u2019s credentials cannot be "
           u"read."_s;
}

void HostEditorModel::saveAsReusableKey()
{
    // The returned future is not kept: a failure shows through keyImportErrorMessage, and a
    // success opens the sheet through reusableKeySaved.
    m_credentials.saveAsReusableKey(m_name, m_username, m_hostname);
}

void HostEditorModel::showPerHostPublicKey()
{
    // The sheet opens only when the form has a public-key line to show.
    if (m_credentials.showPerHostPublicKey())
        setShowPublicKeySheet(true);
}

void HostEditorModel::setShowPublicKeySheet(bool show)
{
    if (m_showPublicKeySheet == show)
        return;
    m_showPublicKeySheet = show;
    Q_EMIT publicKeySheetChanged();
}

// Title and message are always replaced together, and formChanged is emitted even when they are
// unchanged.
void HostEditorModel::showError(const QString &title, const QString &message)
{
    m_errorTitle = title;
    m_errorMessage = message;
    Q_EMIT formChanged();
}

void HostEditorModel::clearError()
{
    // Only the message is tested, so a title without a message is left in place.
    if (m_errorMessage.isEmpty())
        return;
    m_errorTitle.clear();
    m_errorMessage.clear();
    Q_EMIT formChanged();
}
