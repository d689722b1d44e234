/*
 * Serves files from memory over TLS on the main thread's event loop. start makes a self-signed
 * certificate with openssl and listens; accept collects each request until its headers end; answer
 * picks the reply from the first path part. Sockets are tracked through QPointer, so that one
 * deleted after disconnecting is skipped by the destructor and the stalled helpers. Stalled
 * transfers keep the unsent rest of their body until a test feeds, resumes or cuts them.
 */
#include "support/LoopbackHttpsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QByteArray response(const QByteArray &status, const QList<QByteArray> &headers, const QByteArray &body = {})
{
    // Every reply tells the client to close, since each connection is answered only once.
    QByteArray text = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
    for (const QByteArray &header : headers)
        text += header + "\r\n";
    // For example, response("404 Not Found", {"Content-Length: 9"}, "Not Found") gives the status
    // line, the two headers, a blank line and the 9 body bytes.
    return text + "\r\n" + body;
}

QByteArray contentLength(qsizetype size)
{
    return "Content-Length: " + QByteArray::number(size);
}

void answerNotFound(QSslSocket *socket)
{
    // 9 is the length of "Not Found".
    socket->write(response("404 Not Found", {contentLength(9)}, "Not Found"));
    socket->disconnectFromHost();
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer() = default;

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // QPointer reads null for sockets that were already deleted after disconnecting.
    for (const QPointer<QSslSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

bool LoopbackHttpsServer::start()
{
    const QString key = m_dir.filePath(u"key.pem"_s);
    const QString certificate = m_dir.filePath(u"certificate.pem"_s);
    QProcess openssl;
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                 u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                                 u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s,
                                 key, u"-out"_s, certificate});
    // Waits up to 30 seconds, and keeps openssl's standard error for errorString().
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        m_error = u"openssl could not make a certificate: "_s + QString::fromUtf8(openssl.readAllStandardError());
        return false;
    }
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        m_error = u"the certificate files cannot be read"_s;
        return false;
    }
    m_key = QSslKey(keyFile.readAll(), QSsl::Ec);
    m_certificate = QSslCertificate(certificateFile.readAll());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificate);
    tls.setPrivateKey(m_key);
    // The server asks clients for no certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    // Runs accept on the event loop whenever connections are pending.
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
    // Port 0 lets the system pick a free port; baseUrl reads it back.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

void LoopbackHttpsServer::serve(const QString &name, const QByteArray &content)
{
    m_files.insert(name, content);
}

QUrl LoopbackHttpsServer::baseUrl(const QString &mode) const
{
    return QUrl(u"https://127.0.0.1:%1/%2/"_s.arg(m_server.serverPort()).arg(mode));
}

void LoopbackHttpsServer::accept()
{
    while (m_server.hasPendingConnections()) {
        // A connection that is not a QSslSocket is skipped.
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        m_sockets.append(socket);
        // The request buffer is shared with the lambda, so it lasts as long as the connection's
        // signal handler.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, request] {
            // Once the headers are complete, further input is ignored, so each connection is
            // answered once.
            if (request->contains("\r\n\r\n"))
                return;
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            // The path is the request line's second word: "GET /files/a.bin HTTP/1.1" gives
            // "/files/a.bin", and a missing word gives an empty path.
            const QList<QByteArray> requestLine = request->left(request->indexOf("\r\n")).split(' ');
            answer(socket, requestLine.value(1));
        });
        // Deleted after disconnecting, which nulls the QPointers in m_sockets and m_stalled.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpsServer::answer(QSslSocket *socket, const QByteArray &path)
{
    const QString text = QString::fromUtf8(path);
    // Counted by the full path, whether or not the file is found.
    m_requests[text] += 1;
    // "/short/a.bin" gives mode "short" and name "a.bin"; the name is everything after the second
    // slash.
    const QString mode = text.section(u'/', 1, 1);
    const QString name = text.section(u'/', 2);
    if (!m_files.contains(name)) {
        answerNotFound(socket);
        return;
    }
    const QByteArray content = m_files.value(name);
    // For a 5-byte file, half is 2 bytes while the Content-Length still says 5.
    const QByteArray half = content.left(content.size() / 2);
    const QByteArray head = response("200 OK", {contentLength(content.size()), "Content-Type: application/octet-stream"});
    if (mode == u"files"_s) {
        socket->write(head + content);
        socket->disconnectFromHost();
    } else if (mode == u"short"_s) {
        socket->write(head + half);
        socket->disconnectFromHost();
    } else if (mode == u"drop"_s) {
        socket->write(head + half);
        // Flushed first so the half body goes out; abort then resets the connection instead of
        // closing it cleanly.
        socket->flush();
        socket->abort();
    } else if (mode == u"stall"_s) {
        socket->write(head + half);
        // The socket stays open; in the 5-byte example the rest held is the last 3 bytes.
        m_stalled.append({socket, content.mid(half.size())});
    } else if (mode == u"redirect"_s || mode == u"redirect-http"_s) {
        // "redirect" keeps https; "redirect-http" points at the same port over plain http.
        const QString scheme = mode == u"redirect"_s ? u"https"_s : u"http"_s;
        const QByteArray location =
            u"%1://127.0.0.1:%2/files/%3"_s.arg(scheme).arg(m_server.serverPort()).arg(name).toUtf8();
        socket->write(response("302 Found", {"Location: " + location, contentLength(0)}));
        socket->disconnectFromHost();
    } else {
        answerNotFound(socket);
    }
}

int LoopbackHttpsServer::stalledCount() const
{
    // Counts only the entries whose socket still exists.
    return int(std::count_if(m_stalled.cbegin(), m_stalled.cend(), [](const Stalled &held) { return held.socket; }));
}

void LoopbackHttpsServer::feedStalled(qsizetype bytes)
{
    for (Stalled &held : m_stalled) {
        // The rest is trimmed even when the socket is gone; asking for more than is left sends
        // what remains and empties it.
        if (held.socket)
            held.socket->write(held.rest.left(bytes));
        held.rest.remove(0, bytes);
    }
}

void LoopbackHttpsServer::resumeStalled()
{
    endStalled(true);
}

void LoopbackHttpsServer::cutStalled()
{
    endStalled(false);
}

void LoopbackHttpsServer::endStalled(bool sendingTheRest)
{
    // Takes the whole list, so each transfer is ended once and stalledCount() becomes 0.
    for (const Stalled &held : std::exchange(m_stalled, {})) {
        if (!held.socket)
            continue;
        if (sendingTheRest)
            held.socket->write(held.rest);
        // When cut, the body stops short of its Content-Length, but the close itself is clean.
        held.socket->disconnectFromHost();
    }
}
