#include "ssh/SFTPDownload.h"

#include "platform/ByteCountText.h"
#include "ssh/SFTPWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace {

// What a download leaves free on its disk: a share of the disk, so that a
// small one keeps room too, up to a bound that is room enough on any disk.
constexpr quint64 marginPercent = 5;
constexpr quint64 largestMargin = quint64(1) << 30;

[[noreturn]] void failLocally(const QString &what, const QString &reason)
{
    throw std::runtime_error((what + u": "_s + reason).toStdString());
}

} // namespace

SFTPDownload::SFTPDownload(QByteArray remotePath, QString localPath, std::optional<quint64> expectedSize,
                           SFTPProgressRelay progress)
    : m_localPath(std::move(localPath))
    , m_transfer(std::move(remotePath), std::nullopt, expectedSize, std::move(progress),
                 [this](QByteArrayView piece) { write(piece); })
{
}

void SFTPDownload::write(QByteArrayView piece)
{
    requireRoomFor(piece.size());
    if (m_localFile->write(piece.constData(), piece.size()) != piece.size())
        failLocally(u"Could not write "_s + m_localPath, m_localFile->errorString());
    m_written += quint64(piece.size());
}

void SFTPDownload::requireRoomFor(qsizetype bytes) const
{
    struct statvfs disk {};
    // The temporary file lies beside the target.
    if (::statvfs(QFile::encodeName(QFileInfo(m_localPath).absolutePath()).constData(), &disk) != 0)
        return;
    const quint64 blockSize = disk.f_frsize ? disk.f_frsize : disk.f_bsize;
    const quint64 available = quint64(disk.f_bavail) * blockSize;
    const quint64 margin = std::min(quint64(disk.f_blocks) * blockSize / 100 * marginPercent, largestMargin);
    if (available >= margin && available - margin >= quint64(bytes))
        return;
    throw std::runtime_error((u"The download stopped after "_s + byteCountText(m_written)
                              + u" so that the disk it is saved to keeps "_s + byteCountText(margin) + u" free."_s)
                                 .toStdString());
}

// An uncommitted QSaveFile removes its temporary file.
SFTPDownload::~SFTPDownload() = default;

void SFTPDownload::openLocalFile()
{
    const QString folder = QFileInfo(m_localPath).absolutePath();
    if (!QDir().mkpath(folder))
        failLocally(u"Could not create the folder "_s + folder, u"permission denied or not a folder"_s);
    m_localFile = std::make_unique<QSaveFile>(m_localPath);
    if (!m_localFile->open(QIODevice::WriteOnly))
        failLocally(u"Could not create "_s + m_localPath, m_localFile->errorString());
    // A downloaded file is the person's own, whatever the umask allows.
    m_localFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SFTPDownload::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_localFile)
        openLocalFile();
    if (!m_transfer.step(worker, checkCancelled))
        return false;
    if (!m_localFile->commit())
        failLocally(u"Could not save "_s + m_localPath, m_localFile->errorString());
    return true;
}
