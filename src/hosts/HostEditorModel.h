#pragma once

#include "hosts/HostCredentialsForm.h"
#include "hosts/HostTerminalProfileForm.h"
#include "records/Host.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <optional>

class HostStore;
// The moc output reads the store property through a QPointer, which needs the
// whole type.
Q_MOC_INCLUDE("stores/HostStore.h")

// The host editor: the form for a new host or for a saved one (the host
// value handed over when the editor opened; a fresher copy in the store is
// never read). load() fills the form once; save() stores the credentials,
// the remembered tmux session and the host, in that order, and reports
// `saved` so the sheet can close. Nothing reaches the stores before save,
// except forgetting the trusted host key and importing a reusable key.
class HostEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(HostStore *store READ store WRITE setStore NOTIFY formChanged)
    Q_PROPERTY(SSHKeyStore *keyStore READ keyStore WRITE setKeyStore NOTIFY formChanged)
    /// The host to edit (a `host` value), or null for a new host. Read by
    /// load(); set it before.
    Q_PROPERTY(QVariant existingHost READ existingHostValue WRITE setExistingHost NOTIFY formChanged)
    Q_PROPERTY(bool isNewHost READ isNewHost NOTIFY formChanged)
    /// "New Host" or "Edit Host".
    Q_PROPERTY(QString title READ title NOTIFY formChanged)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString hostname READ hostname WRITE setHostname NOTIFY formChanged)
    /// The port as typed.
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY formChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)

    /// The chosen jump host's id text; empty for a direct connection.
    Q_PROPERTY(QString jumpHostID READ jumpHostIDText WRITE setJumpHostID NOTIFY formChanged)
    /// The picker's rows: {value, title}, "None" ("") first, then every other
    /// saved host that connects directly, by name.
    Q_PROPERTY(QVariantList jumpHostOptions READ jumpHostOptions NOTIFY formChanged)
    Q_PROPERTY(bool hasSelectedJumpHost READ hasSelectedJumpHost NOTIFY formChanged)
    /// Why the chosen jump host cannot serve, which hosts the picker leaves
    /// out, or what a jump host would do to the hosts that go through this
    /// one (JumpHostNote); empty when none applies.
    Q_PROPERTY(QString jumpHostNote READ jumpHostNote NOTIFY formChanged)
    /// The chosen jump host's "user@host:port".
    Q_PROPERTY(QString bastionText READ bastionText NOTIFY formChanged)

    Q_PROPERTY(bool favorite READ favorite WRITE setFavorite NOTIFY formChanged)
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY formChanged)
    /// The tags as one comma-separated text.
    Q_PROPERTY(QString tags READ tags WRITE setTags NOTIFY formChanged)

    Q_PROPERTY(bool attachTmux READ attachTmux WRITE setAttachTmux NOTIFY formChanged)
    Q_PROPERTY(QString tmuxSessionName READ tmuxSessionName WRITE setTmuxSessionName NOTIFY formChanged)
    /// The tmux section's footer as styled text (the command in <tt>; the
    /// typed name escaped).
    Q_PROPERTY(QString tmuxFooter READ tmuxFooter NOTIFY formChanged)

    /// The host's secrets are read only after local authentication.
    Q_PROPERTY(bool requireBiometrics READ requireBiometrics WRITE setRequireBiometrics NOTIFY formChanged)
    /// What that protection is on this desktop: the desktop's authentication
    /// dialog, or only a confirmation inside the app.
    Q_PROPERTY(QString protectionCaption READ protectionCaption NOTIFY formChanged)
    Q_PROPERTY(HostKeyTrust hostKeyTrust READ hostKeyTrust NOTIFY formChanged)

    Q_PROPERTY(HostCredentialsForm *credentials READ credentials CONSTANT)
    Q_PROPERTY(HostTerminalProfileForm *terminalProfile READ terminalProfile CONSTANT)

    /// The public-key sheet shows the credentials' generatedPublicKey: after
    /// a key was generated or saved as a reusable key, or on "Show Public
    /// Key" (the host's own key). The sheet's closing turns it off.
    Q_PROPERTY(bool showPublicKeySheet READ showPublicKeySheet WRITE setShowPublicKeySheet NOTIFY publicKeySheetChanged)

    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    /// An alert to show (a save or a key-trust change that failed); shown
    /// while the message is not empty.
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY formChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)

public:
    enum class HostKeyTrust {
        // The pinned fingerprint is being looked up.
        Checking,
        Trusted,
        NotTrusted,
        // The keyring could not be asked.
        Unknown,
    };
    Q_ENUM(HostKeyTrust)

    explicit HostEditorModel(QObject *parent = nullptr);

    HostStore *store() const { return m_store; }
    void setStore(HostStore *store);
    SSHKeyStore *keyStore() const { return m_credentials.keyStore(); }
    void setKeyStore(SSHKeyStore *keyStore);
    QVariant existingHostValue() const;
    void setExistingHost(const QVariant &host);
    bool isNewHost() const { return !m_existing; }
    QString title() const;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString hostname() const { return m_hostname; }
    void setHostname(const QString &hostname);
    QString port() const { return m_port; }
    void setPort(const QString &port);
    QString username() const { return m_username; }
    void setUsername(const QString &username);

    QString jumpHostIDText() const;
    void setJumpHostID(const QString &idText);
    QList<Host> jumpHostCandidates() const;
    QVariantList jumpHostOptions() const;
    std::optional<Host> selectedJumpHost() const;
    bool hasSelectedJumpHost() const { return selectedJumpHost().has_value(); }
    bool isJumpHostSelectionValid() const;
    QString jumpHostNote() const;
    QString bastionText() const;

    bool favorite() const { return m_favorite; }
    void setFavorite(bool favorite);
    QString group() const { return m_group; }
    void setGroup(const QString &group);
    QString tags() const { return m_tags; }
    void setTags(const QString &tags);

    bool attachTmux() const { return m_attachTmux; }
    void setAttachTmux(bool attach);
    QString tmuxSessionName() const { return m_tmuxSessionName; }
    void setTmuxSessionName(const QString &name);
    QString tmuxFooter() const;

    bool requireBiometrics() const { return m_requireBiometrics; }
    static QString protectionCaption();
    void setRequireBiometrics(bool require);
    HostKeyTrust hostKeyTrust() const { return m_hostKeyTrust; }

    HostCredentialsForm *credentials() { return &m_credentials; }
    HostTerminalProfileForm *terminalProfile() { return &m_terminalProfile; }

    bool showPublicKeySheet() const { return m_showPublicKeySheet; }
    void setShowPublicKeySheet(bool show);

    bool canSave() const;
    QString errorTitle() const { return m_errorTitle; }
    QString errorMessage() const { return m_errorMessage; }

    // The port as the form reads it: an optional sign and ASCII digits that
    // fit a signed 64-bit integer, nothing else.
    static std::optional<qint64> parsedPort(const QString &text);
    // Whether the text is a port that can be dialled (1 to 65535).
    static bool isValidPort(const QString &text);

    // Fills the form from the existing host, once; reading its credentials
    // and trusted key continues in the background.
    Q_INVOKABLE void load();
    // The host that saving would store now.
    Host makeHost() const;
    // Stores everything and reports `saved`; on a credential failure nothing
    // else is stored and the error is set instead. The credentials are
    // written off the main thread, meanwhile the form cannot be saved again
    // (isSaving); the host is stored once they are. False when the save did
    // not start (the form cannot be saved, or the list would not take the
    // host).
    Q_INVOKABLE bool save();
    bool isSaving() const { return m_isSaving; }
    // Removes the host's pinned host-key fingerprint, off the main thread.
    Q_INVOKABLE void forgetTrustedHostKey();
    // Both open the public-key sheet for the new key.
    Q_INVOKABLE void generatePerHostKey();
    Q_INVOKABLE void saveAsReusableKey();
    // Opens the public-key sheet for the host's own key, whatever made it.
    Q_INVOKABLE void showPerHostPublicKey();
    Q_INVOKABLE void clearError();

Q_SIGNALS:
    void formChanged();
    void publicKeySheetChanged();
    // The host was saved; the editor is done.
    void saved();

private:
    QCoro::Task<> loadSecrets(Host host);
    QCoro::Task<> readHostKeyTrust(QUuid hostID);
    void loadFields(const Host &host);
    void rememberTmuxSession(const Host &host) const;
    // What keeps the system keyring from storing secrets, as a paragraph to
    // add to a failed save's message; empty when it looks ready. Asks the
    // bus: any thread but the main one.
    static QString keyringAdvice();
    void finishSave(const Host &host, KeychainSecrets::Status status, const QString &advice);
    void setSaving(bool saving);
    void showError(const QString &title, const QString &message);
    QList<Host> savedHosts() const;
    template <typename T>
    void assign(T &field, const T &value);

    QPointer<HostStore> m_store;
    std::optional<Host> m_existing;
    // A new host's id, fixed for the editor's life so that a retried save
    // writes to the same items.
    QUuid m_newHostID;
    bool m_isLoaded = false;
    bool m_isSaving = false;

    QString m_name;
    QString m_hostname;
    QString m_port = QStringLiteral("22");
    QString m_username;
    std::optional<QUuid> m_jumpHostID;
    bool m_favorite = false;
    QString m_group;
    QString m_tags;
    bool m_attachTmux = false;
    QString m_tmuxSessionName;
    bool m_requireBiometrics = false;
    HostKeyTrust m_hostKeyTrust = HostKeyTrust::NotTrusted;
    bool m_showPublicKeySheet = false;
    QString m_errorTitle;
    QString m_errorMessage;

    HostCredentialsForm m_credentials;
    HostTerminalProfileForm m_terminalProfile;
};
