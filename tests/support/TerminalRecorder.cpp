#include "support/TerminalRecorder.h"

#include <QTest>

// Both handlers capture this, so the recorder must outlive any connection that still calls them.
SSHConnection::OutputHandler TerminalRecorder::outputHandler()
{
    return [this](const QByteArray &batch) { m_output += batch; };
}

SSHConnection::CloseHandler TerminalRecorder::closeHandler()
{
    return [this](const std::optional<SSHConnectionError> &error) {
        // Output is snapshotted at close, so later clearOutput calls do not change what close saw.
        m_outputAtClose = m_output;
        m_closeError = error;
        // The close reports are counted rather than flagged, so a test can detect a second report.
        ++m_closeCount;
    };
}

bool TerminalRecorder::waitForOutput(const QByteArray &text)
{
    return QTest::qWaitFor([&] { return m_output.contains(text); }, timeoutMs);
}

bool TerminalRecorder::waitForClose()
{
    return QTest::qWaitFor([&] { return isClosed(); }, timeoutMs);
}

bool TerminalRecorder::waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

std::optional<SSHConnectionError> TerminalRecorder::errorOf(QFuture<void> future)
{
    // The bounded wait comes first, so waitForFinished below never blocks and a timeout becomes an
    // error value.
    if (!waitFor(future))
        return SSHConnectionError::underlying(QStringLiteral("the connect call did not finish"));
    try {
        // waitForFinished rethrows the exception stored in the future, which surfaces here as the
        // connect's error.
        future.waitForFinished();
    } catch (const SSHConnectionError &error) {
        return error;
    }
    return std::nullopt;
}
