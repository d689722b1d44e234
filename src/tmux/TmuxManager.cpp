#include "tmux/TmuxManager.h"

#include "records/TmuxSessionName.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHCommandError.h"
#include "ssh/ShellQuoting.h"
#include "ssh/TmuxFindingScript.h"
#include "tmux/TmuxManagerError.h"
#include "tmux/TmuxWorker.h"

#include <QPromise>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using ShellQuoting::shellQuoted;

namespace {

const QStringList listFormatFields{u"#{session_name}"_s, u"#{session_windows}"_s, u"#{session_attached}"_s,
                                   u"#{session_created}"_s};

// The line ends of tmux's output and of the shells' (LF, CR, CRLF), and
// no other line break: a listed name may hold a vertical tab or U+2028.
bool isLineEnd(QChar character)
{
    return character == u'\n' || character == u'\r';
}

// tmux's answers when no server runs for the account: nothing to list. A
// socket that nobody listens on any more (a server that has just exited)
// refuses the connection.
bool meansNothingRunning(const QString &message)
{
    return message.startsWith(u"no server running on "_s)
        || (message.startsWith(u"error connecting to "_s)
            && (message.endsWith(u"(No such file or directory)"_s) || message.endsWith(u"(Connection refused)"_s)));
}

// tmux's words when its server went as the command reached it: the last
// session had just ended and the server was on its way out, so the command
// was not run.
bool meansServerWasExiting(const SSHCommandError &error)
{
    return error.errorDescription() == u"server exited unexpectedly"_s;
}

TmuxLocation findTmux(TmuxWorker &worker, TmuxCommandOrigin origin)
{
    std::optional<TmuxLocation> found
        = TmuxManager::parseFinderOutput(worker.execute(TmuxManager::finderScript(), origin));
    if (!found)
        throw TmuxManagerError(TmuxManagerError::Kind::tmuxNotFound);
    worker.setTmuxLocation(found);
    return *found;
}

// The shell could not start the found program: 126 or 127, or tcsh's own
// words with status 1. The command did not run.
bool meansProgramGone(const SSHCommandError &error, const TmuxLocation &location)
{
    return error.exitStatus() == 126 || error.exitStatus() == 127
        || error.errorDescription().startsWith(location.program + u": "_s);
}

QString runThroughLoginShell(TmuxWorker &worker, const QStringList &arguments, TmuxCommandOrigin origin)
{
    const QString output = worker.execute(TmuxManager::tmuxScript(arguments), origin);
    if (TmuxManager::outputLines(output).contains(TmuxManager::notFoundMarker))
        throw TmuxManagerError(TmuxManagerError::Kind::tmuxNotFound);
    return output;
}

QString runTmuxOnce(TmuxWorker &worker, const QStringList &arguments, TmuxCommandOrigin origin)
{
    std::optional<TmuxLocation> location = worker.tmuxLocation();
    if (location && !location->needsLoginShell) {
        try {
            return worker.execute(TmuxManager::tmuxCommand(location->program, arguments), origin);
        } catch (const SSHCommandError &error) {
            if (!meansProgramGone(error, *location))
                throw;
            location.reset();
        }
    }
    if (!location)
        location = findTmux(worker, origin);
    if (location->needsLoginShell)
        return runThroughLoginShell(worker, arguments, origin);
    return worker.execute(TmuxManager::tmuxCommand(location->program, arguments), origin);
}

// Run once more when tmux's server exited as the command came: by then it
// has gone, and the command finds no server or starts a new one.
QString runTmux(TmuxWorker &worker, const QStringList &arguments,
                TmuxCommandOrigin origin = TmuxCommandOrigin::Person)
{
    try {
        return runTmuxOnce(worker, arguments, origin);
    } catch (const SSHCommandError &error) {
        if (!meansServerWasExiting(error))
            throw;
    }
    return runTmuxOnce(worker, arguments, origin);
}

// Shell text that looks for tmux and runs `whenFound` with its path in
// TMUX_CMD, or prints the not-found marker line. The TMUX_TMPDIR of a
// command started without a login shell goes along under a name of our own.
QString findingScript(const QString &whenFound)
{
    return ShellQuoting::posixShellCommand(
        uR"(OTTAVEL_PLAIN_TMUX_TMPDIR=${TMUX_TMPDIR:-}; export OTTAVEL_PLAIN_TMUX_TMPDIR; )"_s
        + TmuxFindingScript::dispatching(whenFound, u"printf '"_s + TmuxManager::notFoundMarker + u"\\n'"_s,
                                         TmuxFindingScript::PlainSh::AsIs));
}

QString exactTarget(const QString &name)
{
    return u'=' + name;
}

} // namespace

TmuxManager::TmuxManager(Host host, std::optional<Host> jumpHost, SSHHostKeyFirstContactHandler onFirstContactHostKey,
                         std::chrono::seconds commandTimeLimit)
    : m_cancellation(std::make_shared<SSHCancellation>())
    , m_worker(std::make_unique<TmuxWorker>(TmuxWorker::Setup{std::move(host), std::move(jumpHost),
                                                              std::move(onFirstContactHostKey), commandTimeLimit},
                                            m_cancellation))
{
}

TmuxManager::~TmuxManager() = default;

template<typename T, typename Body>
QFuture<T> TmuxManager::post(Body body)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    m_worker->post([promise, body = std::move(body)](TmuxWorker &worker) {
        try {
            if constexpr (std::is_void_v<T>)
                body(worker);
            else
                promise->addResult(body(worker));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<QString> TmuxManager::execute(const QString &command)
{
    return post<QString>([command](TmuxWorker &worker) { return worker.execute(command, TmuxCommandOrigin::Person); });
}

QFuture<QList<TmuxSession>> TmuxManager::listSessions(TmuxCommandOrigin origin)
{
    return post<QList<TmuxSession>>([origin](TmuxWorker &worker) {
        try {
            return parseListing(runTmux(worker, listArguments(), origin));
        } catch (const SSHCommandError &error) {
            if (meansNothingRunning(error.errorDescription()))
                return QList<TmuxSession>();
            throw;
        }
    });
}

QFuture<void> TmuxManager::createSession(const QString &name)
{
    return post<void>([arguments = createArguments(name)](TmuxWorker &worker) { runTmux(worker, arguments); });
}

QFuture<void> TmuxManager::killSession(const QString &name)
{
    return post<void>([arguments = killArguments(name)](TmuxWorker &worker) { runTmux(worker, arguments); });
}

QFuture<void> TmuxManager::renameSession(const QString &name, const QString &newName)
{
    return post<void>(
        [arguments = renameArguments(name, newName)](TmuxWorker &worker) { runTmux(worker, arguments); });
}

QFuture<void> TmuxManager::disconnect()
{
    return post<void>([](TmuxWorker &worker) { worker.disconnect(); });
}

QStringList TmuxManager::listArguments()
{
    return {u"list-sessions"_s, u"-F"_s, listFormatFields.join(fieldSeparator)};
}

QStringList TmuxManager::createArguments(const QString &name)
{
    return {u"new-session"_s, u"-d"_s, u"-s"_s, TmuxSessionName::sanitized(name)};
}

QStringList TmuxManager::killArguments(const QString &name)
{
    return {u"kill-session"_s, u"-t"_s, exactTarget(name)};
}

QStringList TmuxManager::renameArguments(const QString &name, const QString &newName)
{
    // "--": a sanitised name may begin with "-".
    return {u"rename-session"_s, u"-t"_s, exactTarget(name), u"--"_s, TmuxSessionName::sanitized(newName)};
}

QString TmuxManager::finderScript()
{
    // A path that is not absolute is made so; "same" tells whether the
    // login shell's tmux server is the one a plain command reaches.
    return findingScript(uR"(case "$TMUX_CMD" in /*) ;; *) TMUX_CMD="$PWD/$TMUX_CMD";; esac; if [ "${TMUX_TMPDIR:-}" = "$OTTAVEL_PLAIN_TMUX_TMPDIR" ]; then S=same; else S=other; fi; printf ')"_s
                         + foundMarker + u"%s"_s + fieldSeparator + uR"(%s\n' "$TMUX_CMD" "$S")"_s);
}

QString TmuxManager::tmuxScript(const QStringList &arguments)
{
    QStringList words;
    for (const QString &argument : arguments)
        words.append(shellQuoted(argument));
    // "-u": the client sends no locale, and without a UTF-8 one tmux lists
    // non-ASCII names with "_" in their place.
    return findingScript(uR"("$TMUX_CMD" -u )"_s + words.join(u' '));
}

std::optional<TmuxLocation> TmuxManager::parseFinderOutput(const QString &output)
{
    // Start-up files may print lines of their own around the marker.
    for (const QString &line : outputLines(output)) {
        if (line == notFoundMarker)
            return std::nullopt;
        if (!line.startsWith(foundMarker))
            continue;
        const QStringList fields = line.mid(foundMarker.size()).split(fieldSeparator);
        if (fields.size() == 2 && !fields[0].isEmpty())
            return TmuxLocation{fields[0], fields[1] != u"same"_s};
    }
    return std::nullopt;
}

QString TmuxManager::tmuxCommand(const QString &program, const QStringList &arguments)
{
    QStringList words{ShellQuoting::anyShellWord(program), u"-u"_s};
    for (const QString &argument : arguments)
        words.append(ShellQuoting::anyShellWord(argument));
    return words.join(u' ');
}

QStringList TmuxManager::outputLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    return lines;
}

std::optional<TmuxSession> TmuxManager::parseFormattedLine(const QString &line)
{
    QStringList fields = line.split(fieldSeparator);
    if (fields.size() <= 2)
        fields = line.split(QChar(0x1F));
    if (fields.size() <= 2 || fields.first().isEmpty())
        return std::nullopt;
    return TmuxSession::fromTexts(fields[0], fields[1], fields[2],
                                  fields.size() >= 4 ? std::optional(fields[3]) : std::nullopt);
}

std::optional<TmuxSession> TmuxManager::parseLsLine(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QString name = line.left(colon).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    const QString rest = line.mid(colon + 1).trimmed();
    const QStringList words = rest.split(whiteSpace, Qt::SkipEmptyParts);
    bool isNumber = false;
    if (!words.isEmpty())
        words.first().toLongLong(&isNumber, 10);
    if (!isNumber || !rest.contains(u"window"_s, Qt::CaseInsensitive))
        return std::nullopt;
    const bool attached = line.contains(u"(attached)"_s, Qt::CaseInsensitive);
    return TmuxSession::fromTexts(name, words.first(), attached ? u"1"_s : u"0"_s, std::nullopt);
}

QList<TmuxSession> TmuxManager::parseListing(const QString &output)
{
    const QStringList lines = outputLines(output);
    QList<TmuxSession> sessions;
    for (const QString &line : lines) {
        if (auto session = parseFormattedLine(line))
            sessions.append(std::move(*session));
    }
    if (!sessions.isEmpty())
        return sessions;
    for (const QString &line : lines) {
        if (auto session = parseLsLine(line))
            sessions.append(std::move(*session));
    }
    return sessions;
}
