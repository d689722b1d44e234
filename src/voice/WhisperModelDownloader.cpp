#include "voice/WhisperModelDownloader.h"

#include "platform/DataFolder.h"
#include "voice/WhisperModelDownload.h"
#include "voice/WhisperModelError.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// The transfers under way, by target path.
QHash<QString, QPointer<WhisperModelDownload>> &transfers()
{
    static QHash<QString, QPointer<WhisperModelDownload>> running;
    return running;
}

bool isRunning(const QString &target)
{
    const QPointer<WhisperModelDownload> transfer = transfers().value(target);
    return transfer && !transfer->result().isFinished();
}

QFuture<bool> hasDigest(const QString &path, const WhisperModelFile &file)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, file] {
        QFile installed(path);
        QCryptographicHash hash(file.algorithm);
        const bool read = installed.open(QIODevice::ReadOnly) && hash.addData(&installed);
        promise->addResult(read && hash.result().toHex() == file.digest);
        promise->finish();
    });
    return future;
}

} // namespace

WhisperModelDownloader::WhisperModelDownloader(QUrl baseUrl, QList<QSslCertificate> extraCaCertificates,
                                               QString folder, std::chrono::milliseconds stallTimeout)
    : m_baseUrl(std::move(baseUrl))
    , m_extraCaCertificates(std::move(extraCaCertificates))
    , m_folder(std::move(folder))
    , m_stallTimeout(stallTimeout)
{
}

QString WhisperModelDownloader::defaultFolder()
{
    return DataFolder::path() + u"/whisper-models"_s;
}

QCoro::Task<QString> WhisperModelDownloader::download(WhisperModelFile file, ProgressHandler progress)
{
    const QString target = QDir(m_folder).filePath(file.fileName);
    if (!DataFolder::create(m_folder))
        throw WhisperModelError(u"The model folder could not be made."_s);
    if (!isRunning(target)) {
        const QFileInfo installed(target);
        if (installed.isFile() && !installed.isSymLink() && co_await hasDigest(target, file))
            co_return target;
        // Another request may have started the transfer meanwhile.
        if (!isRunning(target) && (installed.exists() || installed.isSymLink()))
            QFile::remove(target);
    }
    QPointer<WhisperModelDownload> &transfer = transfers()[target];
    const bool starting = !isRunning(target);
    if (starting) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCaCertificates);
        QUrl url = m_baseUrl;
        url.setPath(m_baseUrl.path() + file.fileName);
        transfer = new WhisperModelDownload(url, tls, file, target, m_stallTimeout);
    }
    if (progress)
        transfer->addProgressHandler(std::move(progress));
    QFuture<QString> result = transfer->result();
    if (starting)
        transfer->start();
    co_return co_await result;
}
