#include "ssh/SSHConnectionWorker.h"

#include "stores/LastTmuxSession.h"
#include "records/TmuxSessionName.h"
#include "ssh/LogText.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHConnectionControl.h"
#include "ssh/SSHDisconnectReason.h"
#include "ssh/SSHJumpClient.h"
#include "ssh/SSHLineDiscipline.h"
#include "ssh/SSHLog.h"
#include "ssh/SSHSessionChannel.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/SSHSessionPump.h"
#include "ssh/SSHShellEnding.h"
#include "ssh/ShellQuoting.h"
#include "ssh/TmuxAttachReport.h"
#include "ssh/TmuxFindingScript.h"

#include <QScopeGuard>

#include <libssh/callbacks.h>

#include <poll.h>

#include <algorithm>
#include <clocale>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
using ChannelPointer = std::unique_ptr<ssh_channel_struct, void (*)(ssh_channel)>;

// Output is handed over at most once per this interval...
constexpr auto batchInterval = 8ms;
// ...unless more than this many bytes are waiting.
constexpr qsizetype batchLimit = 4095;
constexpr qsizetype batchCapacity = 4096;
// A shell that has said nothing this long after the PTY opened gets an
// empty Return (some servers print nothing until a key is pressed).
constexpr auto silenceBeforeNudge = 1s;
// A server sends a shell's exit status and then closes its channel, but may
// end the output before: after that end, the status or the close is waited
// for this long at most (a loaded server can take a while between them).
constexpr auto closeAfterEndOfOutput = 3s;
// A server that ends the connection may close its channels before it says
// goodbye (a DISCONNECT, or the end of the connection), which can come in a
// later read: a channel closed without the shell's exit status or signal
// ends the session only once this has passed with the connection still up.
constexpr auto goodbyeAfterChannelClose = 2s;
// A tmux attach says at once whether its session is new; an account whose
// profile waits for input before tmux starts keeps it from saying so, and
// its terminal then counts as attached to a running session after this.
constexpr auto attachReportWait = 10s;

// The connection's progress, one line each in the SSH log. No secret ever
// goes into them.
void logLine(const QString &text)
{
    qCInfo(lcSsh).noquote() << u"Ottavel SSH: "_s + text;
}

QString hostDescription(const Host &host)
{
    return host.name + u" ("_s + host.username + u'@' + Host::connectionHostname(host.hostname) + u':'
        + QString::number(host.port) + u')';
}

void freeChannel(ssh_channel channel)
{
    ssh_channel_close(channel);
    ssh_channel_free(channel);
}

// The app's own locale when it is a UTF-8 one, otherwise C.UTF-8, which
// every current glibc has.
QByteArray utf8Locale()
{
    const QByteArray own = std::setlocale(LC_CTYPE, nullptr);
    const QByteArray lower = own.toLower();
    return lower.contains("utf-8") || lower.contains("utf8") ? own : QByteArrayLiteral("C.UTF-8");
}

// Asks for a PTY of `size`; false when the server refuses one (sshd's
// PermitTTY no), which leaves the channel open for a shell without it.
bool requestPty(ssh_session session, ssh_channel channel, QSize size)
{
    // libssh 0.10 sends no terminal modes; sshd's fresh PTY has ECHO and
    // ICANON on, which is what the modes would ask for.
    const int requested = ssh_channel_request_pty_size(channel, "xterm-256color", size.width(), size.height());
    if (requested == SSH_OK)
        return true;
    if (requested == SSH_AGAIN || ssh_get_error_code(session) != SSH_REQUEST_DENIED || !ssh_channel_is_open(channel))
        SSHSessionChannel::raiseForRequest(session, requested);
    return false;
}

// A session channel running the account's shell, or `command` through it,
// on a PTY of `size` where the server grants one (`hasPty`) and, as `ssh`
// does, without one where it refuses. A command is never typed into an
// interactive shell, so no shell keeps it in its history.
ChannelPointer openTerminal(ssh_session session, QSize size, const std::optional<QByteArray> &command, bool &hasPty)
{
    ChannelPointer channel(ssh_channel_new(session), &freeChannel);
    if (!channel)
        SSHSessionFailure::raise(session);
    SSHSessionChannel::open(session, channel.get());
    hasPty = requestPty(session, channel.get(), size);
    // The terminal speaks UTF-8, so the shell should too. Servers accept
    // only the variables their AcceptEnv names; a refusal changes nothing.
    ssh_channel_request_env(channel.get(), "LANG", utf8Locale().constData());
    const int started = command ? ssh_channel_request_exec(channel.get(), command->constData())
                                : ssh_channel_request_shell(channel.get());
    if (started != SSH_OK)
        SSHSessionChannel::raiseForRequest(session, started);
    return channel;
}

// The running shell: reads its output in batches, writes the person's input,
// and nudges a fresh shell that stays silent.
class ShellSession
{
public:
    enum class Outcome { Ended, Stopped, Failed };

    // Without a PTY (`hasPty` false) the session keeps the line discipline
    // itself.
    ShellSession(ssh_session session, ssh_channel channel, bool hasPty, SSHConnectionControl &control,
                 SSHCancellation &cancellation, const SSHConnectionWorker::Reports &reports, QString description)
        : m_session(session)
        , m_channel(channel)
        , m_lineDiscipline(hasPty ? std::nullopt : std::optional<SSHLineDiscipline>(std::in_place))
        , m_control(control)
        , m_cancellation(cancellation)
        , m_reports(reports)
        , m_description(std::move(description))
    {
        m_pending.reserve(batchCapacity);
        ssh_callbacks_init(&m_channelCallbacks);
        m_channelCallbacks.userdata = &m_signalled;
        m_channelCallbacks.channel_exit_signal_function = [](ssh_session, ssh_channel, const char *, int,
                                                             const char *, const char *, void *signalled) {
            *static_cast<bool *>(signalled) = true;
        };
        ssh_set_channel_callbacks(m_channel, &m_channelCallbacks);
    }

    // The channel outlives the session's run, and libssh must not call back
    // into it.
    ~ShellSession() { ssh_remove_channel_callbacks(m_channel, &m_channelCallbacks); }
    ShellSession(const ShellSession &) = delete;
    ShellSession &operator=(const ShellSession &) = delete;

    // Writer ready: applies a size set meanwhile and starts the silence
    // check of a plain shell on a PTY (tmux draws at once, and a shell
    // without a PTY prints no prompt). `ready` runs once connect may return:
    // at once, or for a tmux attach once it has said whether its shell is
    // a new one.
    void start(bool attachesTmux, std::function<void()> ready)
    {
        m_startedAt = Clock::now();
        m_attachedTmux = attachesTmux;
        m_lastDelivery = m_startedAt;
        applySize();
        m_ready = std::move(ready);
        if (!attachesTmux && !m_lineDiscipline)
            m_nudgeDue = Clock::now() + silenceBeforeNudge;
        if (!attachesTmux) {
            finishReady();
            return;
        }
        m_attachReport.emplace();
        m_attachReportDue = m_startedAt + attachReportWait;
    }

    Outcome run()
    {
        for (;;) {
            if (!applyControl() || m_cancellation.isCancelled())
                return finish(Outcome::Stopped);
            try {
                m_holdsMoreOutput = readAvailable();
                // Only a drained channel has ended: a closed one may still hold output.
                if (!m_holdsMoreOutput && hasChannelEnded())
                    return finish(Outcome::Ended);
            } catch (...) {
                m_error = SSHConnectionError::from(std::current_exception());
                return finish(Outcome::Failed);
            }
            fireTimers();
            waitForActivity();
        }
    }

    const std::optional<SSHConnectionError> &error() const { return m_error; }

    // For a session that has Ended.
    SSHShellEnding ending() const
    {
        return {sentExitStatus(), Clock::now() - m_startedAt, m_receivedInput, m_attachedTmux};
    }

private:
    // The status the server sent, if it came. libssh 0.10 waits for it on a
    // blocking session, so it is asked with the session not blocking.
    std::optional<int> sentExitStatus() const
    {
        const int blocking = ssh_is_blocking(m_session);
        ssh_set_blocking(m_session, 0);
        const int status = ssh_channel_get_exit_status(m_channel);
        ssh_set_blocking(m_session, blocking);
        return status >= 0 ? std::optional<int>(status) : std::nullopt;
    }

    // The shell's own end: closed or at the end of its output, with its
    // exit status or signal sent; or at the end of its output for a while.
    // Anything else that ends the channel is the session's failure: a
    // DISCONNECT (also one that follows the channel's close), a connection
    // that went down, or libssh giving the connection up over what the
    // server sent after the shell's output.
    bool hasChannelEnded()
    {
        if (SSHSessionFailure::hasRefusedServerMessage(m_session))
            SSHSessionFailure::raise(m_session);
        const bool closed = ssh_channel_is_closed(m_channel);
        if (!closed && !ssh_channel_is_eof(m_channel))
            return false;
        if (sentExitStatus() || m_signalled)
            return true;
        if (closed)
            return hasServerLetGoOfChannel();
        if (!m_closeDue)
            m_closeDue = Clock::now() + closeAfterEndOfOutput;
        return Clock::now() >= *m_closeDue;
    }

    // A channel closed without a word on how its shell ended: what the
    // server sends behind the close is read for a while, and a goodbye or
    // a lost connection there is the session's end, not the shell's.
    bool hasServerLetGoOfChannel()
    {
        if (!m_goodbyePump) {
            m_goodbyePump.emplace(m_session);
            m_closeDue = Clock::now() + goodbyeAfterChannelClose;
        }
        m_goodbyePump->pump();
        if (!ssh_is_connected(m_session) || SSHDisconnectReason::of(m_session))
            SSHSessionFailure::raise(m_session);
        return Clock::now() >= *m_closeDue;
    }

    // Writes, window changes; false once a stop was asked for.
    bool applyControl()
    {
        const auto pending = m_control.take();
        const qsizetype writesBeforeResize = pending.resizedAfterWrites.value_or(pending.writes.size());
        for (const QByteArray &bytes : pending.writes.first(writesBeforeResize))
            send(bytes);
        if (pending.resizedAfterWrites)
            resizeAfterWritten();
        for (const QByteArray &bytes : pending.writes.sliced(writesBeforeResize))
            send(bytes);
        m_receivedInput = m_receivedInput || !pending.writes.isEmpty();
        flushWrites();
        return !pending.stopRequested;
    }

    void write(const QByteArray &bytes) { m_outgoing.append(bytes); }

    void send(const QByteArray &bytes) { m_lineDiscipline ? type(bytes) : write(bytes); }

    // The window change follows what was written before it (as far as the
    // server's window lets it go out).
    void resizeAfterWritten()
    {
        flushWrites();
        applySize();
    }

    // Keys for a shell without a PTY: the lines they finish go out, and
    // their echo joins the output.
    void type(const QByteArray &keys)
    {
        const SSHLineDiscipline::Effect effect = m_lineDiscipline->typed(keys);
        write(effect.toShell);
        m_pending.append(effect.echo);
        m_endsInput = m_endsInput || effect.endsInput;
    }

    // Input goes out only as far as the server's window for it reaches: a
    // write into a full window (a program that reads no input) would block
    // the worker, and with it any stop, for the session's time-out. The rest
    // waits for the server to open the window again.
    void flushWrites()
    {
        const auto endInputOnceSent = qScopeGuard([this] {
            if (m_endsInput && m_outgoing.isEmpty() && !m_inputEnded) {
                ssh_channel_send_eof(m_channel);
                m_inputEnded = true;
            }
        });
        while (canFlush()) {
            const auto room = std::min<qsizetype>(m_outgoing.size(), ssh_channel_window_size(m_channel));
            const int written = ssh_channel_write(m_channel, m_outgoing.constData(), uint32_t(room));
            if (written <= 0) {
                // Failed writes are dropped; a broken session shows up on the next read.
                m_outgoing.clear();
                return;
            }
            m_outgoing.remove(0, written);
        }
    }

    bool canFlush() const { return !m_outgoing.isEmpty() && ssh_channel_window_size(m_channel) > 0; }

    void applySize()
    {
        if (m_lineDiscipline)
            return;
        const auto size = m_control.size();
        if (size && size->width() > 0 && size->height() > 0)
            ssh_channel_change_pty_size(m_channel, size->width(), size->height());
    }

    // Reads what the channel holds (standard output and error alike) until
    // it is drained or a batch has been handed over; returns true in the
    // second case, when more may be waiting. Stopping after one batch gives
    // the person's input (a Ctrl-C) and stops their turn while output never
    // pauses. Throws on a failed session; the end of a stream (SSH_EOF) is no
    // failure, and the other stream may still hold data.
    // Standard output is read last in each pass: a read that finds its own
    // stream empty first pulls whatever the socket holds into libssh's
    // buffers, and output pulled in by a standard-error read would sit there
    // unseen by poll() on the socket, stalling the shell's output until the
    // server next sends something. A PTY session's server sends nothing on
    // standard error, so the pass's last read returns all it pulled in.
    bool readAvailable()
    {
        char chunk[16 * 1024];
        for (bool gotSome = true; gotSome;) {
            gotSome = false;
            for (const int isStderr : {1, 0}) {
                const int count = ssh_channel_read_nonblocking(m_channel, chunk, sizeof chunk, isStderr);
                if (count > 0) {
                    gotSome = true;
                    const QByteArrayView received(chunk, count);
                    if (m_attachReport)
                        show(takeAttachReport(received));
                    else
                        show(received);
                    if (m_pending.size() > batchLimit || Clock::now() - m_lastDelivery > batchInterval) {
                        deliver();
                        return true;
                    }
                } else if (count == SSH_ERROR) {
                    SSHSessionFailure::raise(m_session);
                }
            }
        }
        return false;
    }

    void show(QByteArrayView received)
    {
        m_pending.append(m_lineDiscipline ? QByteArrayView(SSHLineDiscipline::shown(received)) : received);
    }

    QByteArray takeAttachReport(QByteArrayView received)
    {
        QByteArray shown = m_attachReport->take(received);
        if (const std::optional<bool> newShell = m_attachReport->startedNewShell())
            endAttachReport(*newShell);
        return shown;
    }

    // The output held back as a possible marker is shown as it came.
    void stopAwaitingAttachReport()
    {
        if (!m_attachReport)
            return;
        logLine(u"no word from the tmux attach for "_s + m_description
                + u" on whether its session is new; it counts as running"_s);
        show(m_attachReport->release());
        endAttachReport(false);
    }

    void endAttachReport(bool newShell)
    {
        m_control.setStartedNewShell(newShell);
        m_attachReport.reset();
        m_attachReportDue.reset();
        finishReady();
    }

    void deliver()
    {
        if (m_pending.isEmpty())
            return;
        const QByteArray batch(m_pending.constData(), m_pending.size());
        m_pending.resize(0); // keeps the capacity
        m_lastDelivery = Clock::now();
        markOutputReceived(batch.size());
        m_reports.deliverOutput(batch);
    }

    void markOutputReceived(qsizetype byteCount)
    {
        if (!m_hasReceivedOutput)
            logLine(u"first remote output for "_s + m_description + u" ("_s + QString::number(byteCount)
                    + u" bytes)"_s);
        m_hasReceivedOutput = true;
    }

    void fireTimers()
    {
        const auto now = Clock::now();
        if (m_attachReportDue && now >= *m_attachReportDue)
            stopAwaitingAttachReport();
        if (!m_pending.isEmpty() && now - m_lastDelivery >= batchInterval)
            deliver();
        if (m_nudgeDue && now >= *m_nudgeDue) {
            m_nudgeDue.reset();
            if (!m_hasReceivedOutput) {
                logLine(u"no output after PTY open for "_s + m_description + u"; sending an empty Return"_s);
                write("\r");
            }
        }
    }

    void finishReady()
    {
        if (m_ready)
            std::exchange(m_ready, nullptr)();
    }

    std::optional<Clock::time_point> nextDeadline() const
    {
        std::optional<Clock::time_point> next;
        const auto consider = [&next](std::optional<Clock::time_point> due) {
            if (due && (!next || *due < *next))
                next = due;
        };
        if (!m_pending.isEmpty())
            consider(m_lastDelivery + batchInterval);
        // Output already read off the socket, and queued input that the
        // window (reopened by the last read) lets out, are due at once.
        if (m_holdsMoreOutput || canFlush())
            consider(Clock::now());
        consider(m_nudgeDue);
        consider(m_closeDue);
        consider(m_attachReportDue);
        return next;
    }

    void waitForActivity()
    {
        int timeout = -1;
        if (const auto deadline = nextDeadline()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = left > 0 ? int(left) : 0;
        }
        pollfd fds[] = {
            {ssh_get_fd(m_session), POLLIN, 0},
            {m_control.wakeupFd(), POLLIN, 0},
            {m_cancellation.wakeupFd(), POLLIN, 0},
        };
        ::poll(fds, 3, timeout);
    }

    // Pending output is handed over before the close is reported, whatever
    // ended the session.
    Outcome finish(Outcome outcome)
    {
        stopAwaitingAttachReport();
        if (!m_cancellation.isCancelled())
            deliver();
        finishReady();
        return outcome;
    }

    ssh_session m_session;
    ssh_channel m_channel;
    std::optional<SSHLineDiscipline> m_lineDiscipline;
    // Ctrl-D ended the input of a shell without a PTY: its end goes once
    // what was typed before it is out.
    bool m_endsInput = false;
    bool m_inputEnded = false;
    SSHConnectionControl &m_control;
    SSHCancellation &m_cancellation;
    const SSHConnectionWorker::Reports &m_reports;
    QString m_description;

    QByteArray m_pending;
    QByteArray m_outgoing;
    bool m_holdsMoreOutput = false;
    Clock::time_point m_lastDelivery;
    bool m_hasReceivedOutput = false;
    std::optional<Clock::time_point> m_nudgeDue;
    std::function<void()> m_ready;
    std::optional<SSHConnectionError> m_error;
    Clock::time_point m_startedAt;
    bool m_attachedTmux = false;
    bool m_receivedInput = false;
    std::optional<Clock::time_point> m_closeDue;
    // The server said how the shell ended: by a signal (its exit status is
    // libssh's to keep).
    bool m_signalled = false;
    ssh_channel_callbacks_struct m_channelCallbacks{};
    // Reads the session once its channel no longer does.
    std::optional<SSHSessionPump> m_goodbyePump;
    // Until the tmux attach has said whether its shell is new.
    std::optional<TmuxAttachReport> m_attachReport;
    std::optional<Clock::time_point> m_attachReportDue;
};

// POSIX shell text that prints `text` on a line of its own, as the app's.
QString notice(const QString &text)
{
    return uR"(printf '\r\nOttavel: %s\r\n' )"_s + ShellQuoting::shellQuoted(text);
}

void failConnect(QPromise<void> &connected, const SSHConnectionError &error)
{
    connected.setException(std::make_exception_ptr(error));
    connected.finish();
}

} // namespace

SSHConnectionWorker::SSHConnectionWorker(Setup setup, std::shared_ptr<SSHConnectionControl> control,
                                         std::shared_ptr<SSHCancellation> cancellation, Reports reports)
    : m_setup(std::move(setup))
    , m_control(std::move(control))
    , m_cancellation(std::move(cancellation))
    , m_reports(std::move(reports))
    , m_description(LogText::escaped(connectionDescription(m_setup.host, m_setup.jumpHost)))
{
}

QString SSHConnectionWorker::connectionDescription(const Host &host, const std::optional<Host> &jumpHost)
{
    QString description = hostDescription(host);
    if (jumpHost)
        description += u" via "_s + hostDescription(*jumpHost);
    else if (host.jumpHostID)
        description += u" via missing jump host"_s;
    return description;
}

bool SSHConnectionWorker::attachesTmux(const Host &host, const std::optional<QString> &sessionOverride)
{
    return host.attachTmux || sessionOverride.has_value();
}

QByteArray SSHConnectionWorker::tmuxAttachCommand(const QString &sessionName)
{
    // Where there is nothing to attach, an interactive login shell takes
    // over, so the session goes on in a normal shell, a new one.
    const QString loginShell = TmuxAttachReport::printing(true) + uR"(; exec "${SHELL:-/bin/sh}" -l)"_s;
    // tcsh reads a line break even between single quotes as the end of the
    // command, and the name's other control characters have no business in
    // a command line; given a name that tmux wrote out (a backslash), or one
    // read with bytes that are not text, new-session would name another
    // session and make it: such a name is never attached, and the terminal
    // says so.
    if (!TmuxSessionName::canBeTyped(sessionName)) {
        return ShellQuoting::posixShellCommand(
                   notice(u"this tmux session's name holds a control character, which tmux writes out with a "
                          u"backslash, or bytes that are not text: Ottavel does not pass it to a shell, so the "
                          u"session was not attached. Rename it in the host list to attach it."_s)
                   + u"; "_s + loginShell)
            .toUtf8();
    }
    // sh replaces itself with tmux: detaching ends the session. Before tmux
    // starts the terminal's title is cleared (an empty OSC 0), so that the
    // tab shows its own name again, as tmux sets none. The session is made
    // first, detached, if it does not run yet: tmux makes it or refuses a
    // name taken, at once, so the marker says truly whether this terminal
    // made it, also when another one attaches at the same time. A session
    // that could not be made counts as running: nothing is typed into it.
    // A make that failed while no such session runs met a server on its
    // way out (its last session had just ended) and is tried once more.
    const QString quotedName = ShellQuoting::shellQuoted(sessionName);
    const QString make = uR"("$TMUX_CMD" new-session -d -s )"_s + quotedName + u" 2>/dev/null"_s;
    const QString whenFound = uR"(printf '\033]0;\007'; if )"_s + make + uR"( || { ! "$TMUX_CMD" has-session -t )"_s
        + ShellQuoting::shellQuoted(u'=' + sessionName) + u" 2>/dev/null && "_s + make + u"; }; then "_s
        + TmuxAttachReport::printing(true) + u"; else "_s
        + TmuxAttachReport::printing(false) + uR"(; fi; exec "$TMUX_CMD" -u new-session -A -s )"_s + quotedName;
    const QString whenMissing = notice(u"tmux is enabled for this host, but tmux was not found on the server. "
                                       u"Continuing in the normal shell."_s)
        + u"; "_s + loginShell;
    // No "exec" in front: tcsh writes its history file before an exec.
    return ShellQuoting::posixShellCommand(
               TmuxFindingScript::dispatching(whenFound, whenMissing, TmuxFindingScript::PlainSh::AsLoginShell))
        .toUtf8();
}

QString SSHConnectionWorker::tmuxSessionName(const Host &host, const std::optional<QString> &sessionOverride)
{
    if (sessionOverride && !sessionOverride->isEmpty())
        return *sessionOverride;
    if (const std::optional<QString> remembered = lastTmuxSession(host.id); remembered && !sessionOverride)
        return *remembered;
    return TmuxSessionName::sanitized(sessionOverride.value_or(host.tmuxSessionName));
}

void SSHConnectionWorker::run(QPromise<void> &connected)
{
    const Host &host = m_setup.host;
    logLine(u"connecting to "_s + m_description);
    SSHClientConnector::Clients clients;
    try {
        clients = SSHClientConnector::connect(host, m_setup.jumpHost, m_setup.onFirstContactHostKey, m_cancellation);
    } catch (const SSHConnectionError &error) {
        failConnect(connected, error);
        return;
    }
    // The host's client is closed before the jump client it runs through.
    const auto closeClients = qScopeGuard([&clients] {
        clients.client->close();
        if (clients.jumpClient)
            clients.jumpClient->close();
    });

    const QSize size = m_control->size().value_or(QSize(80, 24));
    logLine(u"transport authenticated for "_s + m_description + u"; opening PTY "_s + QString::number(size.width())
            + u'x' + QString::number(size.height()));
    const bool attachTmux = attachesTmux(host, m_setup.sessionOverride);
    const QString tmuxSession = attachTmux ? tmuxSessionName(host, m_setup.sessionOverride) : QString();
    ChannelPointer channel(nullptr, &freeChannel);
    bool hasPty = true;
    try {
        channel = openTerminal(clients.client->session(), size,
                               attachTmux ? std::optional(tmuxAttachCommand(tmuxSession)) : std::nullopt, hasPty);
    } catch (...) {
        if (m_cancellation->isCancelled()) {
            failConnect(connected, SSHConnectionError(SSHConnectionError::Kind::NotConnected));
            return;
        }
        const auto error = SSHConnectionError::from(std::current_exception());
        logLine(u"PTY/connect failed for "_s + m_description + u": "_s + LogText::escaped(error.errorDescription()));
        logLine(u"PTY writer never became ready for "_s + m_description);
        failConnect(connected, error);
        return;
    }
    if (!m_control->enterInteractivePhase()) {
        failConnect(connected, SSHConnectionError(SSHConnectionError::Kind::NotConnected));
        return;
    }

    m_control->setShellInputOpen(true);
    m_control->setHasTerminal(hasPty);
    if (!hasPty)
        logLine(u"server refused a PTY for "_s + m_description + u"; the shell runs without one"_s);
    logLine(u"PTY writer ready for "_s + m_description);
    if (attachTmux)
        rememberLastTmuxSession(tmuxSession, host.id);

    ShellSession shell(clients.client->session(), channel.get(), hasPty, *m_control, *m_cancellation, m_reports,
                       m_description);
    shell.start(attachTmux, [&connected] { connected.finish(); });
    const auto outcome = shell.run();
    m_control->setShellInputOpen(false);
    if (m_cancellation->isCancelled())
        return;
    if (outcome == ShellSession::Outcome::Failed) {
        logLine(u"PTY/connect failed for "_s + m_description + u": "_s
                + LogText::escaped(shell.error()->errorDescription()));
        m_reports.reportClose(shell.error());
        return;
    }
    logLine(u"PTY closed cleanly for "_s + m_description);
    // A stop asked for ends the session without anything to show.
    m_reports.reportClose(outcome == ShellSession::Outcome::Ended ? shell.ending().shownError() : std::nullopt);
}
