#include "voice/WhisperModelDownload.h"

#include "voice/WhisperModelError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int maximumRedirects = 5;
// Larger than any Whisper model (large-v3 is 2.9 GiB): a server that sends
// more is not sending a model, and the disk is not filled for it.
constexpr qint64 maximumModelBytes = qint64(4) << 30;
constexpr int httpOk = 200;

// A download is written to a hidden piece beside its target, told apart by
// `unique`, and renamed over the target once verified.
QString partialName(const QString &fileName, const QString &unique)
{
    return u"."_s + fileName + u'.' + unique + u".part"_s;
}

QString partialTemplate(const QString &targetPath, const QString &fileName)
{
    return QFileInfo(targetPath).dir().filePath(partialName(fileName, u"XXXXXX"_s));
}

// Pieces left by a run that ended mid-download (the app killed or crashed)
// are never finished, and a model is large. A download that gets nothing
// for longer than the stall limit gives up, so a piece unwritten for twice
// that belongs to no live download, in this run or another.
void removeAbandonedPartials(const QString &targetPath, const QString &fileName,
                             std::chrono::milliseconds stallTimeout)
{
    const QDir folder = QFileInfo(targetPath).dir();
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addMSecs(-2 * stallTimeout.count());
    const QStringList pieces = folder.entryList({partialName(fileName, u"*"_s)},
                                                QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &piece : pieces) {
        const QFileInfo info(folder.filePath(piece));
        if (info.lastModified().toUTC() < cutoff)
            QFile::remove(info.filePath());
    }
}

} // namespace

WhisperModelDownload::WhisperModelDownload(QUrl url, QSslConfiguration tls, WhisperModelFile file,
                                           QString targetPath, std::chrono::milliseconds stallTimeout)
    : m_url(std::move(url))
    , m_tls(std::move(tls))
    , m_file(std::move(file))
    , m_targetPath(std::move(targetPath))
    , m_partial(partialTemplate(m_targetPath, m_file.fileName))
    , m_hash(m_file.algorithm)
{
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(stallTimeout);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        m_abortReason = u"The download stalled."_s;
        m_reply->abort();
    });
    m_promise.start();
}

void WhisperModelDownload::addProgressHandler(ProgressHandler handler)
{
    m_progressHandlers.append(std::move(handler));
}

void WhisperModelDownload::start()
{
    if (m_url.scheme() != u"https"_s) {
        fail(u"Only HTTPS downloads are allowed."_s);
        return;
    }
    removeAbandonedPartials(m_targetPath, m_file.fileName, m_stallTimer.intervalAsDuration());
    if (!m_partial.open()) {
        fail(u"The model file could not be written: "_s + m_partial.errorString());
        return;
    }
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setSslConfiguration(m_tls);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &WhisperModelDownload::readBody);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &WhisperModelDownload::reportProgress);
    connect(m_reply, &QNetworkReply::redirected, this, &WhisperModelDownload::checkRedirect);
    connect(m_reply, &QNetworkReply::finished, this, &WhisperModelDownload::finishTransfer);
    m_stallTimer.start();
}

void WhisperModelDownload::readBody()
{
    m_stallTimer.start();
    const QByteArray chunk = m_reply->readAll();
    // The body of an error or a redirect is not the model.
    if (chunk.isEmpty() || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != httpOk)
        return;
    m_received += chunk.size();
    if (m_received > maximumModelBytes) {
        m_abortReason = u"The server sent more than any model holds."_s;
        m_reply->abort();
        return;
    }
    m_hash.addData(chunk);
    if (m_partial.write(chunk) != chunk.size()) {
        m_abortReason = u"The model file could not be written: "_s + m_partial.errorString();
        m_reply->abort();
    }
}

void WhisperModelDownload::reportProgress(qint64 received, qint64 total)
{
    m_stallTimer.start();
    const double fraction = total > 0 ? double(received) / double(total) : 0;
    for (const ProgressHandler &handler : m_progressHandlers)
        handler(fraction);
}

void WhisperModelDownload::checkRedirect(const QUrl &target)
{
    if (target.scheme() == u"https"_s) {
        Q_EMIT m_reply->redirectAllowed();
        return;
    }
    m_abortReason = u"The server redirected the download away from HTTPS."_s;
    m_reply->abort();
}

void WhisperModelDownload::finishTransfer()
{
    if (m_promise.future().isFinished())
        return;
    m_stallTimer.stop();
    if (m_abortReason.isEmpty() && m_reply->error() == QNetworkReply::NoError)
        readBody();
    if (!m_abortReason.isEmpty()) {
        fail(m_abortReason);
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != httpOk) {
        fail(u"The server answered with HTTP status %1."_s.arg(status));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_received) {
        fail(u"The download ended early."_s);
        return;
    }
    if (m_hash.result().toHex() != m_file.digest) {
        fail(u"The downloaded file does not match its checksum."_s);
        return;
    }
    install();
}

void WhisperModelDownload::install()
{
    if (!m_partial.flush()) {
        fail(u"The model file could not be written: "_s + m_partial.errorString());
        return;
    }
    m_partial.close();
    // A rename replaces whatever has the name (also a planted link) and
    // never writes through it.
    if (std::rename(QFile::encodeName(m_partial.fileName()).constData(),
                    QFile::encodeName(m_targetPath).constData())
        != 0) {
        fail(u"The model file could not be installed."_s);
        return;
    }
    m_partial.setAutoRemove(false);
    m_promise.addResult(m_targetPath);
    m_promise.finish();
    deleteLater();
}

void WhisperModelDownload::fail(const QString &description)
{
    // Nothing was made when the transfer failed before the file was opened.
    if (!m_partial.fileName().isEmpty())
        m_partial.remove();
    m_promise.setException(std::make_exception_ptr(WhisperModelError(description)));
    m_promise.finish();
    deleteLater();
}
