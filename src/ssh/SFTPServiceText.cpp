#include "ssh/SFTPServiceText.h"

#include "ssh/SFTPPacketCodec.h"
#include "ssh/SSHCancellation.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace SFTPServiceText {

namespace {

using ChannelPointer = std::unique_ptr<ssh_channel_struct, void (*)(ssh_channel)>;

// Each read waits at most this long, so that a cancel is seen soon.
constexpr int readStepMs = 100;

// A VERSION packet's start: a length SFTP allows, then its type. Text never
// starts so (its first byte alone makes a longer length).
bool startsAsSFTP(const QByteArray &bytes)
{
    if (bytes.size() < 5)
        return false;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    return length > 0 && length <= SFTPPacketCodec::maximumPacketLength
        && quint8(bytes.at(4)) == SFTPPacketCodec::typeVersion;
}

QString lineOf(const QByteArray &bytes)
{
    const qsizetype lineBreak = bytes.indexOf('\n');
    QByteArray line = bytes.first(std::min(lineBreak < 0 ? bytes.size() : lineBreak, lineLimit));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line).trimmed();
}

} // namespace

QString firstLine(ssh_session session, const std::shared_ptr<SSHCancellation> &cancellation)
{
    ChannelPointer channel(ssh_channel_new(session), &ssh_channel_free);
    if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK
        || ssh_channel_request_subsystem(channel.get(), "sftp") != SSH_OK)
        return {};
    // A service that ends at once may be gone before the greeting; what it
    // wrote first is still read.
    const QByteArray init = SFTPPacketCodec::init();
    ssh_channel_write(channel.get(), init.constData(), uint32_t(init.size()));
    QByteArray out;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline && !cancellation->isCancelled()) {
        char buffer[1024];
        const int read = ssh_channel_read_timeout(channel.get(), buffer, sizeof buffer, 0, readStepMs);
        if (read == SSH_ERROR)
            break;
        out.append(buffer, read);
        // An SFTP reply starts with a zero byte; text never does.
        if (startsAsSFTP(out) || out.startsWith('\0'))
            return {};
        const bool ended = ssh_channel_is_eof(channel.get()) || !ssh_channel_is_open(channel.get());
        if (out.contains('\n') || out.size() >= lineLimit || (read == 0 && ended))
            break;
    }
    ssh_channel_close(channel.get());
    return lineOf(out);
}

} // namespace SFTPServiceText
