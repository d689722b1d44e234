#include "ssh/SFTPDownload.h"

#include "ssh/SFTPWorker.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void failLocally(const QString &what, const QString &reason)
{
    throw std::runtime_error((what + u": "_s + reason).toStdString());
}

} // namespace

SFTPDownload::SFTPDownload(QByteArray remotePath, QString localPath, std::optional<quint64> expectedSize,
                           SFTPProgressRelay progress)
    : m_localPath(std::move(localPath))
    , m_transfer(std::move(remotePath), std::nullopt, expectedSize, std::move(progress), [this](QByteArrayView piece) {
        if (m_localFile->write(piece.constData(), piece.size()) != piece.size())
            failLocally(u"Could not write "_s + m_localPath, m_localFile->errorString());
    })
{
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
