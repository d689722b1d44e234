#pragma once

#include "ssh/SSHConnection.h"

#include <QByteArray>
#include <QFuture>

#include <optional>

// Collects what an SSHConnection reports on the main thread: its output and
// its close report, and waits for them.
class TerminalRecorder
{
public:
    static constexpr int timeoutMs = 60000;

    SSHConnection::OutputHandler outputHandler();
    SSHConnection::CloseHandler closeHandler();

    QByteArray output() const { return m_output; }
    void clearOutput() { m_output.clear(); }
    bool waitForOutput(const QByteArray &text);
    bool waitForClose();

    bool isClosed() const { return m_closeCount > 0; }
    int closeCount() const { return m_closeCount; }
    const std::optional<SSHConnectionError> &closeError() const { return m_closeError; }
    // All output delivered before the close report.
    QByteArray outputAtClose() const { return m_outputAtClose; }

    // Waits for a connect or disconnect future; the connect's error, if any.
    static bool waitFor(const QFuture<void> &future);
    static std::optional<SSHConnectionError> errorOf(QFuture<void> future);

private:
    QByteArray m_output;
    QByteArray m_outputAtClose;
    int m_closeCount = 0;
    std::optional<SSHConnectionError> m_closeError;
};
