#include "app/OttavelApp.h"

#include "platform/StoreKeeper.h"

#include <QJSEngine>
#include <QList>
#include <QQmlEngine>

#include <algorithm>

namespace {

OttavelApp *theInstance = nullptr;

} // namespace

OttavelApp::OttavelApp(const QString &dataFolder, VoiceInputController::TranscriberFactory makeTranscriber,
                       QObject *parent)
    : QObject(parent)
    , m_secretStore(std::make_unique<QtKeychainSecretStore>())
    , m_userPresence(std::make_unique<InAppUserPresence>())
    , m_desktopPresence(std::make_unique<PolkitUserPresence>(m_userPresence.get()))
    , m_motionSetting(std::make_unique<DesktopMotionSetting>())
{
    // A second set of stores would write the same files behind the first
    // one's back.
    if (theInstance)
        qFatal("OttavelApp: the app's shared objects already exist");
    theInstance = this;
    SecretStore::setShared(m_secretStore.get());
    UserPresence::setShared(m_desktopPresence.get());
    DesktopMotionSetting::setShared(m_motionSetting.get());
    m_keyringRemovals = std::make_unique<KeyringRemovals>(dataFolder + QStringLiteral("/keyring-removals.json"));
    KeyringRemovals::setShared(m_keyringRemovals.get());
    m_cloud = std::make_unique<FolderCloudKeyValueStore>(dataFolder + QStringLiteral("/cloud"));
    m_hostStore = std::make_unique<HostStore>(m_cloud.get(), dataFolder);
    m_snippetStore = std::make_unique<SnippetStore>(dataFolder);
    m_sshKeyStore = std::make_unique<SSHKeyStore>(dataFolder + QStringLiteral("/ssh-keys.json"));
    m_tunnelStore = std::make_unique<TunnelStore>(dataFolder + QStringLiteral("/tunnels.json"));
    m_storeNotices = std::make_unique<StoreNotices>(StoreKeeper::shared());
    m_voiceInputController = std::make_unique<VoiceInputController>(std::move(makeTranscriber));
    // A host brought back (by another device) keeps its items.
    m_keyringRemovals->setInUse([this](const QUuid &id) {
        const QList<Host> hosts = m_hostStore->hosts();
        return std::any_of(hosts.cbegin(), hosts.cend(), [&](const Host &host) { return host.id == id; });
    });
    m_keyringRemovals->resume();
}

OttavelApp::~OttavelApp()
{
    // The stores may still reach for secrets while they go, and the host
    // store's pushes need the cloud folder: they go first, the shared secret
    // store and presence prompt are uninstalled before they are destroyed.
    m_voiceInputController.reset();
    m_storeNotices.reset();
    m_tunnelStore.reset();
    m_sshKeyStore.reset();
    m_snippetStore.reset();
    m_hostStore.reset();
    m_cloud.reset();
    KeyringRemovals::setShared(nullptr);
    m_keyringRemovals.reset();
    DesktopMotionSetting::setShared(nullptr);
    UserPresence::setShared(nullptr);
    SecretStore::setShared(nullptr);
    theInstance = nullptr;
}

OttavelApp *OttavelApp::create(QQmlEngine *, QJSEngine *)
{
    if (theInstance)
        QJSEngine::setObjectOwnership(theInstance, QJSEngine::CppOwnership);
    return theInstance;
}

OttavelApp *OttavelApp::instance()
{
    return theInstance;
}
