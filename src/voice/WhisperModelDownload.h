#pragma once

#include "voice/WhisperModelFile.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPromise>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkReply;

// One transfer of a model file: streams the body into a temporary file in
// the target folder while hashing it, and only a body of the pinned digest
// is renamed to the file's name. Anything else (an HTTP error, a refused
// certificate, a redirect away from HTTPS, a dropped or stalled connection,
// a short body, a wrong digest) fails the transfer and removes the
// temporary file. Lives on the main thread and deletes itself when done.
class WhisperModelDownload : public QObject
{
    Q_OBJECT

public:
    using ProgressHandler = std::function<void(double fraction)>;

    WhisperModelDownload(QUrl url, QSslConfiguration tls, WhisperModelFile file,
                         QString targetPath, std::chrono::milliseconds stallTimeout);

    // Gives the installed file's path, or fails with WhisperModelError.
    QFuture<QString> result() const { return m_promise.future(); }
    // Another caller of the same file joins this transfer.
    void addProgressHandler(ProgressHandler handler);
    void start();

private:
    void readBody();
    void reportProgress(qint64 received, qint64 total);
    void checkRedirect(const QUrl &target);
    void finishTransfer();
    void install();
    void fail(const QString &description);

    // A network access of its own: Qt reuses a connection to the same host
    // and port whatever the trust it was opened with, and downloaders may
    // trust different authorities.
    QNetworkAccessManager m_network;
    QUrl m_url;
    QSslConfiguration m_tls;
    WhisperModelFile m_file;
    QString m_targetPath;
    QTemporaryFile m_partial;
    QCryptographicHash m_hash;
    qint64 m_received = 0;
    QNetworkReply *m_reply = nullptr;
    QTimer m_stallTimer;
    QString m_abortReason;
    QList<ProgressHandler> m_progressHandlers;
    QPromise<QString> m_promise;
};
