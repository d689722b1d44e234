#pragma once

#include "app/InAppUserPresenceForeign.h"
#include "app/StoreNotices.h"
#include "stores/HostStore.h"
#include "stores/SSHKeyStore.h"
#include "platform/DesktopMotionSetting.h"
#include "platform/FolderCloudKeyValueStore.h"
#include "platform/InAppUserPresence.h"
#include "platform/PolkitUserPresence.h"
#include "platform/QtKeychainSecretStore.h"
#include "secrets/KeyringRemovals.h"
#include "snippets/SnippetStore.h"
#include "tunnels/TunnelStore.h"
#include "voice/VoiceInputController.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

// The app's long-lived shared objects, made once for the run in this order:
// the secret store and the presence check (the desktop's authentication
// agent, or the in-app prompt where there is none; installed as the shared
// ones), the desktop's reduce-motion setting (installed as the shared one
// that the design components follow), the cloud key-value folder, the host store, the snippet store, the
// SSH key store, the tunnel store, the notices of what the stores could not
// read or save (over the shared StoreKeeper) and, last, the voice input
// controller. The keychain items of deleted hosts are removed (and those
// the keyring kept are remembered in "keyring-removals.json") from before the
// host store loads, and the ones remembered are removed once every store has
// loaded.
// Screens reach them through the QML singleton `OttavelApp`, which is the
// one instance that main() (or a test) made; none of them makes a store of
// its own.
class OttavelApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(HostStore *hostStore READ hostStore CONSTANT)
    Q_PROPERTY(SSHKeyStore *sshKeyStore READ sshKeyStore CONSTANT)
    Q_PROPERTY(SnippetStore *snippetStore READ snippetStore CONSTANT)
    Q_PROPERTY(TunnelStore *tunnelStore READ tunnelStore CONSTANT)
    Q_PROPERTY(VoiceInputController *voiceInputController READ voiceInputController CONSTANT)
    /// The deleted hosts' keychain items still to remove; the root window
    /// says which the keyring kept.
    Q_PROPERTY(KeyringRemovals *keyringRemovals READ keyringRemovals CONSTANT)
    /// What the stores set aside or could not save; the root window says it.
    Q_PROPERTY(StoreNotices *storeNotices READ storeNotices CONSTANT)
    /// The question a protected secret's read is waiting on; the root window
    /// shows it as a confirmation prompt.
    Q_PROPERTY(InAppUserPresence *userPresence READ userPresence CONSTANT)

public:
    // Keeps the stores' files in `dataFolder` (the app's is
    // DataFolder::path()): "hosts.json", "host-tombstones.json",
    // "ssh-keys.json", "snippets.json", "snippet-history.json" and the cloud
    // folder "cloud"; the voice controller builds its transcribers with
    // `makeTranscriber`. Only one may exist at a time. There is deliberately
    // no default constructor: QML would make an instance of its own with it
    // instead of asking create().
    explicit OttavelApp(const QString &dataFolder,
                        VoiceInputController::TranscriberFactory makeTranscriber =
                            &VoiceInputController::makeSpeechTranscriber,
                        QObject *parent = nullptr);
    ~OttavelApp() override;

    // The instance QML sees; the engine does not own it.
    static OttavelApp *create(QQmlEngine *engine, QJSEngine *);
    static OttavelApp *instance();

    HostStore *hostStore() const { return m_hostStore.get(); }
    SSHKeyStore *sshKeyStore() const { return m_sshKeyStore.get(); }
    SnippetStore *snippetStore() const { return m_snippetStore.get(); }
    TunnelStore *tunnelStore() const { return m_tunnelStore.get(); }
    VoiceInputController *voiceInputController() const { return m_voiceInputController.get(); }
    StoreNotices *storeNotices() const { return m_storeNotices.get(); }
    KeyringRemovals *keyringRemovals() const { return m_keyringRemovals.get(); }
    InAppUserPresence *userPresence() const { return m_userPresence.get(); }

private:
    std::unique_ptr<QtKeychainSecretStore> m_secretStore;
    std::unique_ptr<InAppUserPresence> m_userPresence;
    // The shared provider: the desktop's authentication, falling back to
    // m_userPresence.
    std::unique_ptr<PolkitUserPresence> m_desktopPresence;
    std::unique_ptr<DesktopMotionSetting> m_motionSetting;
    std::unique_ptr<KeyringRemovals> m_keyringRemovals;
    std::unique_ptr<FolderCloudKeyValueStore> m_cloud;
    std::unique_ptr<HostStore> m_hostStore;
    std::unique_ptr<SnippetStore> m_snippetStore;
    std::unique_ptr<SSHKeyStore> m_sshKeyStore;
    std::unique_ptr<TunnelStore> m_tunnelStore;
    std::unique_ptr<StoreNotices> m_storeNotices;
    std::unique_ptr<VoiceInputController> m_voiceInputController;
};
