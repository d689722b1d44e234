/*
 * Each call of the factory makes one shared Attempt, keeps it in the list and hands a connection
 * that only records into it. Because the Attempt is shared, the test can still read writes,
 * resizes and the disconnect flag after the terminal has destroyed its connection. connect starts
 * the attempt's promise and returns its future. That future stays pending until the test calls
 * succeed or fail, so the test decides when, and how, each connection attempt ends.
 */
#include "support/terminal/ScriptedTerminalConnections.h"

namespace {

class ScriptedTerminalConnection final : public TerminalConnection
{
public:
    explicit ScriptedTerminalConnection(std::shared_ptr<ScriptedTerminalConnections::Attempt> attempt)
        : m_attempt(std::move(attempt))
    {
    }

    QFuture<void> connect(int columns, int rows) override
    {
        // Kept apart from resizes, so a test can check the size the terminal asked for at connect
        // and the later changes separately.
        m_attempt->connectSize = {columns, rows};
        m_attempt->connected.start();
        return m_attempt->connected.future();
    }

    void send(const QByteArray &bytes) override { m_attempt->writes.append(bytes); }
    void resize(int columns, int rows) override { m_attempt->resizes.append({columns, rows}); }

    QFuture<void> disconnect() override
    {
        m_attempt->disconnected = true;
        // Disconnecting completes at once; only the flag records that it happened.
        return QtFuture::makeReadyFuture();
    }

    bool hasTerminal() const override { return m_attempt->hasTerminal; }
    bool startedNewShell() const override { return m_attempt->startedNewShell; }

private:
    std::shared_ptr<ScriptedTerminalConnections::Attempt> m_attempt;
};

} // namespace

void ScriptedTerminalConnections::Attempt::succeed()
{
    connected.finish();
}

void ScriptedTerminalConnections::Attempt::fail(const SSHConnectionError &error)
{
    // The exception is set before finish, so the future returned by connect reports this error
    // instead of success.
    connected.setException(std::make_exception_ptr(error));
    connected.finish();
}

QFuture<HostKeyTrustDecision> ScriptedTerminalConnections::Attempt::askHostKey(const QString &fingerprint)
{
    // Builds the prompt context from the attempt's host, as a real connection would, and hands the
    // question to the terminal's own callback.
    SSHHostKeyPromptContext context;
    context.hostID = host.id;
    context.name = host.name;
    context.hostname = host.hostname;
    context.port = host.port;
    context.username = host.username;
    return callbacks.onFirstContactHostKey(context, fingerprint);
}

TerminalConnection::Factory ScriptedTerminalConnections::factory()
{
    return [this](const Host &host, const std::optional<Host> &jumpHost, const std::optional<QString> &sessionOverride,
                  TerminalConnection::Callbacks callbacks) -> std::unique_ptr<TerminalConnection> {
        auto attempt = std::make_shared<Attempt>();
        attempt->host = host;
        attempt->jumpHost = jumpHost;
        attempt->sessionOverride = sessionOverride;
        attempt->callbacks = std::move(callbacks);
        // Kept in the list so the attempt outlives the connection the terminal owns and destroys.
        m_attempts.push_back(attempt);
        return std::make_unique<ScriptedTerminalConnection>(attempt);
    };
}
