#pragma once

#include "support/LoopbackTcpServer.h"

#include <QByteArray>

#include <atomic>
#include <chrono>

// Handlers for a LoopbackTcpServer that stands where an SSH server should:
// peers that do not speak SSH, and a real server behind lines of text.
namespace HostileSSHPeers {

// Sends `line` over and over until the client goes away, counting the bytes
// it got out into `sent`.
LoopbackTcpServer::Handler endless(QByteArray line, std::atomic<qint64> &sent);
// Sends `bytes` (a version line and what follows it, say), then waits for
// the client to close.
LoopbackTcpServer::Handler saying(QByteArray bytes);
// Sends `bytes` and closes at once.
LoopbackTcpServer::Handler sayingAndClosing(QByteArray bytes);
// Reads the client's version line, sends `bytes`, and closes once more has
// come (the client's first packet).
LoopbackTcpServer::Handler answeringThenClosing(QByteArray bytes);
// A version line and, right behind it, a server's first key-exchange
// message (SSH_MSG_KEXINIT) offering OpenSSH's usual algorithms but only
// `ciphers` as ciphers: what a server sends when both have come in one
// read.
QByteArray versionAndKeyExchangeOffer(const QByteArray &ciphers);
// Sends `bytes` one at a time, `interval` apart (what the client sends is
// read and dropped meanwhile), then waits for the client to close; stops
// when the client goes away.
LoopbackTcpServer::Handler dripping(QByteArray bytes, std::chrono::milliseconds interval);
// Says nothing until the client's version line has come (as a protocol
// multiplexer does), then sends `lines` lines of text with the version line
// of the SSH server on 127.0.0.1:port and from there on relays both ways.
LoopbackTcpServer::Handler linesBeforeServer(int lines, int port);

} // namespace HostileSSHPeers
