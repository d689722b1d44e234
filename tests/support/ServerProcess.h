#pragma once

class QProcess;

// Test servers started as processes of their own (sshd, dropbear).
namespace ServerProcess {

// Waits at most `timeoutMs` until something accepts connections on
// 127.0.0.1:port, or the process has ended; true when the process runs and
// accepts.
bool waitUntilListening(QProcess &process, int port, int timeoutMs);

} // namespace ServerProcess
