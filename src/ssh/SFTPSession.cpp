#include "ssh/SFTPSession.h"

#include "ssh/NetworkError.h"
#include "ssh/SFTPError.h"
#include "ssh/SFTPLinkWatch.h"
#include "ssh/SFTPListing.h"
#include "ssh/SFTPNameTaken.h"
#include "ssh/SFTPPacketCodec.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPServiceText.h"
#include "ssh/SFTPSideChannel.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHDeadlineCutOff.h"
#include "ssh/SSHDisconnectReason.h"
#include "ssh/SSHJumpClient.h"
#include "ssh/SSHSessionChannel.h"
#include "ssh/SSHSessionFailure.h"

#include <QScopeGuard>

#include <cerrno>
#include <memory>
#include <utility>

namespace {

// The server applies its own umask to these, as it does for its own defaults.
constexpr mode_t folderMode = 0777;

using AttributesPointer = std::unique_ptr<sftp_attributes_struct, void (*)(sftp_attributes)>;
using ChannelPointer = std::unique_ptr<ssh_channel_struct, void (*)(ssh_channel)>;

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The long name's first letter after spaces and tabs: all of it that tells
// an entry's kind (SFTPEntry::kindOf), taken without decoding the rest,
// which a server can make megabytes long.
QString longNameLead(QByteArrayView longName)
{
    while (!longName.isEmpty() && (longName.front() == ' ' || longName.front() == '\t'))
        longName = longName.sliced(1);
    return QString::fromUtf8(longName.first(std::min<qsizetype>(longName.size(), 1)));
}

SFTPPacketCodec::Attributes attributesOf(const sftp_attributes_struct &attributes)
{
    SFTPPacketCodec::Attributes read;
    if (attributes.flags & SSH_FILEXFER_ATTR_SIZE)
        read.size = attributes.size;
    if (attributes.flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        read.permissions = attributes.permissions;
    if (attributes.flags & SSH_FILEXFER_ATTR_ACMODTIME)
        read.modificationTime = attributes.mtime;
    return read;
}

SFTPEntry entryFrom(const SFTPPacketCodec::Attributes &attributes, const QString &longName)
{
    SFTPEntry entry;
    entry.size = attributes.size;
    entry.permissions = attributes.permissions;
    if (attributes.modificationTime)
        entry.modificationDate = QDateTime::fromSecsSinceEpoch(qint64(*attributes.modificationTime), Qt::UTC);
    const auto kind = SFTPEntry::kindOf(entry.permissions, longName);
    entry.isDirectory = kind.isDirectory;
    entry.isSymlink = kind.isSymlink;
    return entry;
}

void closeClients(SSHClientConnector::Clients &clients)
{
    if (clients.client)
        clients.client->close();
    if (clients.jumpClient)
        clients.jumpClient->close();
}

// A session channel on which the server has started its SFTP service.
ChannelPointer openServiceChannel(ssh_session session)
{
    ChannelPointer channel(ssh_channel_new(session), &ssh_channel_free);
    if (!channel)
        SSHSessionFailure::raise(session);
    SSHSessionChannel::open(session, channel.get());
    const int requested = ssh_channel_request_subsystem(channel.get(), "sftp");
    if (requested != SSH_OK) {
        if (ssh_is_connected(session) && ssh_get_error_code(session) == SSH_REQUEST_DENIED)
            throw SSHConnectionError(SSHConnectionError::Kind::SFTPServiceMissing);
        SSHSessionChannel::raiseForRequest(session, requested);
    }
    return channel;
}

// The server's SFTP service, started and greeted. Throws SessionRefused
// (SSHChannelRefusal), SFTPServiceMissing, SFTPServiceEnded for a service
// that ended before answering (with what the server said of the sign-in:
// sshd ends the service of an account whose password must be changed, and
// PAM's notice came as a banner), SFTPServiceSentText for one that answered
// with text, SFTPServiceDidNotAnswer, or the session's failure.
sftp_session startService(const SSHClient &client, const std::shared_ptr<SSHCancellation> &cancellation)
{
    const ssh_session session = client.session();
    ChannelPointer channel = openServiceChannel(session);
    const ssh_channel serviceChannel = channel.get();
    sftp_session sftp = sftp_new_channel(session, serviceChannel);
    if (!sftp)
        throw std::bad_alloc();
    // From here on the SFTP session frees the channel.
    channel.release();
    // libssh waits for the subsystem's first answer for ever.
    SSHDeadlineCutOff cutOff(cancellation, SSHClient::timeout);
    const bool initialised = sftp_init(sftp) == SSH_OK;
    const bool unanswered = cutOff.finish();
    if (initialised && !unanswered)
        return sftp;
    const QString reason = text(ssh_get_error(session));
    const bool connected = ssh_is_connected(session);
    const bool ended = ssh_channel_is_eof(serviceChannel) || !ssh_channel_is_open(serviceChannel);
    sftp_free(sftp);
    if (unanswered)
        throw SSHConnectionError(SSHConnectionError::Kind::SFTPServiceDidNotAnswer);
    if (!connected)
        throw NetworkError(NetworkError::Kind::InputOutput, reason, ENOTCONN);
    // What the service wrote in place of SFTP is the reason to show, in its
    // own words, as sftp shows it.
    if (const QString text = SFTPServiceText::firstLine(session, cancellation); !text.isEmpty())
        throw SSHConnectionError::sftpServiceSentText(text);
    if (ended)
        throw SSHConnectionError::sftpServiceEnded(client.signInMessage());
    throw SSHConnectionError::underlying(reason);
}

} // namespace

std::shared_ptr<SFTPSession> SFTPSession::open(const Host &host, const std::optional<Host> &jumpHost,
                                               const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                               const std::shared_ptr<SSHCancellation> &cancellation,
                                               const std::shared_ptr<SFTPLinkWatch> &linkWatch)
{
    linkWatch->sessionOpening();
    auto clients = SSHClientConnector::connect(host, jumpHost, onFirstContactHostKey, cancellation);
    const ssh_session session = clients.client->session();
    sftp_session sftp = nullptr;
    try {
        sftp = startService(*clients.client, cancellation);
    } catch (...) {
        closeClients(clients);
        throw SSHConnectionError::from(std::current_exception());
    }
    // Opened with the session, so that the first transfer does not wait for
    // its three round trips.
    auto transferChannel = SFTPSideChannel::open(session, *linkWatch);
    if (!transferChannel)
        transferChannel = SFTPSideChannel::borrow(sftp, *linkWatch);
    return std::shared_ptr<SFTPSession>(
        new SFTPSession(std::move(clients), sftp, std::move(transferChannel), linkWatch,
                        std::make_unique<SFTPRequestDeadline>(cancellation, SSHClient::timeout)));
}

SFTPSession::SFTPSession(SSHClientConnector::Clients clients, sftp_session sftp,
                         std::unique_ptr<SFTPSideChannel> transferChannel, std::shared_ptr<SFTPLinkWatch> linkWatch,
                         std::unique_ptr<SFTPRequestDeadline> deadline)
    : m_deadline(std::move(deadline))
    , m_clients(std::move(clients))
    , m_linkWatch(std::move(linkWatch))
    , m_sftp(sftp)
    , m_transferChannel(std::move(transferChannel))
{
}

SFTPSession::~SFTPSession()
{
    m_transferChannel.reset();
    sftp_free(m_sftp);
    closeClients(m_clients);
}

bool SFTPSession::isAlive()
{
    if (isLost() || m_transferChannel->isBroken())
        return false;
    // Takes in whatever arrived while idle (a close, a disconnect) without
    // waiting or reading the channel's data: replies to our codec that
    // arrive meanwhile stay buffered for the transfer that waits for them.
    return ssh_channel_poll(m_sftp->channel, 0) != SSH_ERROR && !isLost() && !ssh_channel_is_eof(m_sftp->channel);
}

SFTPRequestDeadline::Waiting SFTPSession::beginRequest()
{
    m_linkWatch->heard();
    m_transferChannel->settle();
    // libssh sets the status only when a status reply arrives and never
    // clears it.
    m_sftp->errnum = SSH_FX_OK;
    return SFTPRequestDeadline::Waiting(*m_deadline);
}

std::optional<SSHConnectionError::Kind> SFTPSession::lossCause() const
{
    using Kind = SSHConnectionError::Kind;
    // Cut off by the deadline, the connection is gone too.
    if (m_deadline->hasCutOff() || m_transferChannel->wentSilent())
        return Kind::SFTPServiceStoppedAnswering;
    if (!ssh_is_connected(m_clients.client->session()))
        return Kind::SFTPConnectionClosed;
    if (!ssh_channel_is_open(m_sftp->channel) || ssh_channel_is_eof(m_sftp->channel)
        || m_transferChannel->wasClosed())
        return Kind::SFTPServiceEnded;
    return std::nullopt;
}

SSHConnectionError SFTPSession::lossError() const
{
    if (const std::optional<QString> reason = SSHDisconnectReason::of(m_clients.client->session()))
        return SSHConnectionError::disconnectedByServer(*reason);
    return SSHConnectionError(lossCause().value_or(SSHConnectionError::Kind::SFTPConnectionClosed));
}

int SFTPSession::pollFd() const
{
    return m_clients.client->pollFd();
}

bool SFTPSession::sharesOneChannel() const
{
    return m_transferChannel->isBorrowed();
}

bool SFTPSession::isLost() const
{
    const int status = sftp_get_error(m_sftp);
    return !ssh_is_connected(m_clients.client->session()) || !ssh_channel_is_open(m_sftp->channel)
        || status == SSH_FX_NO_CONNECTION || status == SSH_FX_CONNECTION_LOST;
}

void SFTPSession::fail() const
{
    const std::string reason = ssh_get_error(m_clients.client->session());
    if (isLost())
        throw NetworkError(NetworkError::Kind::InputOutput, QString::fromStdString(reason), ENOTCONN);
    throw SFTPError(sftp_get_error(m_sftp), reason);
}

QByteArray SFTPSession::realPath(const QByteArray &path)
{
    const auto waiting = beginRequest();
    char *resolved = sftp_canonicalize_path(m_sftp, path.constData());
    if (!resolved)
        fail();
    const auto release = qScopeGuard([resolved] { ssh_string_free_char(resolved); });
    return QByteArray(resolved);
}

QByteArray SFTPSession::openFolder(const QByteArray &path)
{
    const auto waiting = beginRequest();
    return m_transferChannel->openFolder(path);
}

bool SFTPSession::readNames(const QByteArray &folder, SFTPListing &listing,
                            const std::function<void()> &checkCancelled)
{
    const auto waiting = beginRequest();
    bool taking = true;
    const bool more = m_transferChannel->readFolder(folder, [&](const SFTPPacketCodec::Name &sent) {
        checkCancelled();
        if (sent.name == "." || sent.name == "..")
            return true;
        taking = listing.append(sent.name, entryFrom(sent.attributes, longNameLead(sent.longName)));
        return taking;
    });
    return more && taking;
}

void SFTPSession::closeFolder(const QByteArray &folder) noexcept
{
    try {
        const auto waiting = beginRequest();
        m_transferChannel->closeFile(folder);
    } catch (...) {
        // The channel is gone or the server refused: the folder is closed
        // with the session either way.
    }
}

std::optional<SFTPEntry> SFTPSession::stat(const QByteArray &path)
{
    const auto waiting = beginRequest();
    AttributesPointer attributes(sftp_stat(m_sftp, path.constData()), &sftp_attributes_free);
    if (attributes)
        return entryFrom(attributesOf(*attributes), {});
    if (!isLost() && sftp_get_error(m_sftp) == SFTPError::noSuchFile)
        return std::nullopt;
    fail();
}

bool SFTPSession::isSymlink(const QByteArray &path)
{
    const auto waiting = beginRequest();
    AttributesPointer attributes(sftp_lstat(m_sftp, path.constData()), &sftp_attributes_free);
    if (!attributes)
        fail();
    return SFTPEntry::kindOf(attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS
                                 ? std::optional<quint32>(attributes->permissions)
                                 : std::nullopt)
        .isSymlink;
}

bool SFTPSession::exists(const QByteArray &path)
{
    const auto waiting = beginRequest();
    AttributesPointer attributes(sftp_lstat(m_sftp, path.constData()), &sftp_attributes_free);
    if (attributes)
        return true;
    if (!isLost() && sftp_get_error(m_sftp) == SFTPError::noSuchFile)
        return false;
    fail();
}

void SFTPSession::makeDirectory(const QByteArray &path)
{
    const auto waiting = beginRequest();
    if (sftp_mkdir(m_sftp, path.constData(), folderMode) != SSH_OK)
        fail();
}

void SFTPSession::removeFile(const QByteArray &path)
{
    const auto waiting = beginRequest();
    if (sftp_unlink(m_sftp, path.constData()) != SSH_OK)
        fail();
}

void SFTPSession::removeDirectory(const QByteArray &path)
{
    const auto waiting = beginRequest();
    if (sftp_rmdir(m_sftp, path.constData()) != SSH_OK)
        fail();
}

void SFTPSession::rename(const QByteArray &from, const QByteArray &to)
{
    const auto waiting = beginRequest();
    if (sftp_rename(m_sftp, from.constData(), to.constData()) != SSH_OK)
        fail();
}

bool SFTPSession::posixRename(const QByteArray &from, const QByteArray &to)
{
    if (!offersPosixRename())
        return false;
    m_transferChannel->posixRename(from, to);
    return true;
}

bool SFTPSession::offersPosixRename() const
{
    return m_transferChannel->offers("posix-rename@openssh.com", "1");
}

void SFTPSession::refusedToMake(const QByteArray &target, const SFTPError &refusal)
{
    bool taken = false;
    try {
        taken = exists(target);
    } catch (...) {
        // Nothing more is known: the refusal stands as the server gave it.
    }
    if (taken)
        throw SFTPNameTaken(SFTPPath::lastComponent(target), refusal.statusCode());
    throw refusal;
}
