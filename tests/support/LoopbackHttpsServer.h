#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class QSslSocket;

// An HTTPS server on a free 127.0.0.1 port with a certificate of its own
// (made by openssl for 127.0.0.1), so a client trusts it only when handed
// certificate(). It serves the files given to serve() under a first path
// part that picks how it answers:
//   /files/NAME          the whole file, with its Content-Length
//   /short/NAME          the whole file's Content-Length, half the body, then a clean close
//   /drop/NAME           half the body, then the connection is reset
//   /stall/NAME          half the body, then nothing more than what
//                        feedStalled() sends, until resumeStalled() or
//                        cutStalled()
//   /redirect/NAME       302 to /files/NAME on this server
//   /redirect-http/NAME  302 to the same path over plain http
//   anything else        404
// It runs on the main thread's event loop.
class LoopbackHttpsServer
{
public:
    LoopbackHttpsServer();
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer &) = delete;
    LoopbackHttpsServer &operator=(const LoopbackHttpsServer &) = delete;

    bool start();
    QString errorString() const { return m_error; }

    void serve(const QString &name, const QByteArray &content);
    // "https://127.0.0.1:PORT/<mode>/", to which a file name is appended.
    QUrl baseUrl(const QString &mode) const;
    QSslCertificate certificate() const { return m_certificate; }
    // How many requests asked for this path ("/files/NAME").
    int requestCount(const QString &path) const { return m_requests.value(path); }
    // The stalled transfers still open.
    int stalledCount() const;
    // Each stalled transfer sends the next `bytes` of its body and stays
    // stalled.
    void feedStalled(qsizetype bytes);
    // Each stalled transfer sends the rest of its body and closes; or closes
    // cleanly where it is, its body cut short.
    void resumeStalled();
    void cutStalled();

private:
    void accept();
    void answer(QSslSocket *socket, const QByteArray &path);
    void endStalled(bool sendingTheRest);

    struct Stalled
    {
        QPointer<QSslSocket> socket;
        QByteArray rest;
    };

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSslServer m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, int> m_requests;
    QList<QPointer<QSslSocket>> m_sockets;
    QList<Stalled> m_stalled;
    QString m_error;
};
