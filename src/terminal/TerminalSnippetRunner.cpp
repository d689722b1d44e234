/*
 * Routes each chosen snippet through optional prompts for values and for confirmation, then sends
 * it through callbacks in the Session that its owner supplies. A snippet holding a control
 * character is refused with a notice before any prompt. Each prompt is stored as a pending run
 * with a new id, set a short delay after the other sheets close. runSnippet records a run in the
 * store only when sendLines reports that the lines went out. Run-on-connect snippets run one at a
 * time on a chain of timers while a banner lists them, and the chain stops once the banner is
 * cleared.
 */
#include "terminal/TerminalSnippetRunner.h"

#include "common/UuidText.h"
#include "common/TerminalRepeatScheduler.h"
#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

namespace {

QString runIDText(const std::optional<PendingSnippetRun> &run)
{
    return run ? UuidText::toString(run->id) : QString();
}

} // namespace

// The scheduler is held by reference, so it has to outlive the runner.
TerminalSnippetRunner::TerminalSnippetRunner(TerminalRepeatScheduler &scheduler, Session session, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_session(std::move(session))
{
}

TerminalSnippetRunner::~TerminalSnippetRunner() = default;

void TerminalSnippetRunner::setStore(SnippetStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
}

void TerminalSnippetRunner::setShowingSnippets(bool showing)
{
    if (showing == m_showingSnippets)
        return;
    m_showingSnippets = showing;
    Q_EMIT changed();
}

QString TerminalSnippetRunner::variablesRunID() const
{
    return runIDText(m_variables);
}

QString TerminalSnippetRunner::confirmationRunID() const
{
    return runIDText(m_confirmation);
}

// MARK: Routing

void TerminalSnippetRunner::runChosenSnippet(const Snippet &snippet, SnippetRunTrigger trigger)
{
    // Before any question about it.
    if (refusesToRun(snippet))
        return;
    // Placeholders are asked for first. Confirmation of a snippet with placeholders waits until
    // runSnippetWithValues has filled them in, so the command that is confirmed is the one that
    // will run.
    if (!snippet.placeholders().isEmpty())
        presentSnippetPrompt(snippet, trigger, PromptKind::Variables);
    else if (snippet.requiresConfirmation)
        presentSnippetPrompt(snippet, trigger, PromptKind::Confirmation);
    else
        runSnippet(snippet, trigger);
}

void TerminalSnippetRunner::runFromPicker(const Snippet &snippet)
{
    // The picker goes before whatever the run shows: an alert opened over
    // the sheet, which then closed beneath it, left the window taking no
    // click or key once the alert had closed too.
    setShowingSnippets(false);
    runChosenSnippet(snippet, SnippetRunTrigger::picker);
}

void TerminalSnippetRunner::closeSnippetSheets()
{
    // The fields are set directly so that one changed signal covers the picker and both prompts.
    // Any pending run is dropped.
    m_showingSnippets = false;
    m_variables.reset();
    m_confirmation.reset();
    Q_EMIT changed();
    if (m_session.closeOtherSheets)
        m_session.closeOtherSheets();
}

void TerminalSnippetRunner::presentSnippetPrompt(const Snippet &snippet, SnippetRunTrigger trigger, PromptKind kind)
{
    closeSnippetSheets();
    // The sheet before has to be gone first: the prompt opens a moment later,
    // whatever happens meanwhile.
    auto timer = m_promptTimers.insert(m_promptTimers.end(), nullptr);
    *timer = m_scheduler.schedule(promptDelay, false, [this, timer, snippet, trigger, kind] {
        // A new id is made each time a prompt opens. variablesRunID and confirmationRunID expose
        // it.
        PendingSnippetRun run{UuidText::make(), snippet, trigger};
        (kind == PromptKind::Variables ? m_variables : m_confirmation) = std::move(run);
        // Deleted later: this runs inside the timer's own signal.
        timer->release()->deleteLater();
        m_promptTimers.erase(timer);
        Q_EMIT changed();
    });
}

void TerminalSnippetRunner::runSnippetWithValues(const QVariantMap &values)
{
    // Clearing the pending run before acting means a second answer to the same prompt finds
    // nothing and returns.
    const std::optional<PendingSnippetRun> pending = std::exchange(m_variables, std::nullopt);
    Q_EMIT changed();
    if (!pending)
        return;
    QHash<QString, QString> entered;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        entered.insert(value.key(), value.value().toString());
    // The filled command may now need confirmation, which then shows the substituted text.
    const Snippet filled =
        pending->snippet.withCommandText(Snippet::substitutingPlaceholders(pending->snippet.commandText, entered));
    if (filled.requiresConfirmation)
        presentSnippetPrompt(filled, pending->trigger, PromptKind::Confirmation);
    else
        runSnippet(filled, pending->trigger);
}

void TerminalSnippetRunner::runConfirmedSnippet(const Snippet &snippet)
{
    const std::optional<PendingSnippetRun> pending = std::exchange(m_confirmation, std::nullopt);
    Q_EMIT changed();
    // The snippet passed in is what runs; only the trigger comes from the pending run. Once the
    // confirmation has been dismissed, nothing runs.
    if (pending)
        runSnippet(snippet, pending->trigger);
}

void TerminalSnippetRunner::dismissVariablesPrompt()
{
    if (!m_variables)
        return;
    m_variables.reset();
    Q_EMIT changed();
}

void TerminalSnippetRunner::dismissConfirmation()
{
    if (!m_confirmation)
        return;
    m_confirmation.reset();
    Q_EMIT changed();
}

bool TerminalSnippetRunner::refusesToRun(const Snippet &snippet)
{
    const std::optional<QChar> control = Snippet::controlCharacterIn(snippet.commandText);
    if (!control)
        return false;
    m_session.notify(u"Snippet Not Run"_s,
                     VisibleText::quoted(snippet.name) + u" was not run: its commands hold a control character (shown as "_s
                         + VisibleText::visible(QString(*control))
                         + u"), which the terminal would take as a key, so what ran would not be what is shown. Edit "
                           u"the snippet to remove it."_s);
    return true;
}

void TerminalSnippetRunner::runSnippet(const Snippet &snippet, SnippetRunTrigger trigger)
{
    // Checked again here because values substituted into placeholders may bring in a control
    // character that the first check could not see.
    if (refusesToRun(snippet))
        return;
    // A record for a command that never reached a shell would be wrong.
    if (!m_session.sendLines(snippet)) {
        m_session.notify(u"Snippet Not Sent"_s,
                         VisibleText::quoted(snippet.name)
                             + u" was not sent because the session is not connected. Run it again once the "
                               u"terminal has connected."_s);
        return;
    }
    if (m_store)
        m_store->recordRun(SnippetRunRecord::forRun(snippet, m_session.host(), trigger, QDateTime::currentDateTimeUtc()));
}

// MARK: Run on connect

void TerminalSnippetRunner::startRunOnConnectSnippets()
{
    // The flag is set only after some snippets are selected. A call made while there is no store,
    // or when nothing is selected, can therefore be tried again later.
    if (m_hasRunOnConnectSnippets || !m_store)
        return;
    const Host host = m_session.host();
    const QList<Snippet> selected = Snippet::runOnConnectSnippets(m_store->snippets(), host.id);
    if (selected.isEmpty())
        return;
    m_hasRunOnConnectSnippets = true;
    m_runOnConnectTimer.reset();
    RunOnConnectBanner banner{int(selected.size()), {}};
    for (const Snippet &snippet : selected)
        banner.names.append(snippet.name);
    m_banner = banner;
    Q_EMIT changed();
    // A host that attaches tmux, or a session override, gets the longer first delay.
    const bool waitsForTmux = host.attachTmux || m_session.sessionOverride().has_value();
    scheduleRunOnConnect(waitsForTmux ? runOnConnectTmuxDelay : runOnConnectDelay,
                         [this, selected] { runOnConnectStep(selected); });
}

void TerminalSnippetRunner::scheduleRunOnConnect(std::chrono::milliseconds delay, std::function<void()> step)
{
    // The timer being replaced may be the one whose callback is running this call, because each
    // step schedules the next from inside its own timer. It is therefore deleted later rather than
    // at once.
    if (m_runOnConnectTimer)
        m_runOnConnectTimer.release()->deleteLater();
    m_runOnConnectTimer = m_scheduler.schedule(delay, false, std::move(step));
}

void TerminalSnippetRunner::runOnConnectStep(QList<Snippet> remaining)
{
    // remaining is never empty here. The first step gets the non-empty selection, and a further
    // step is scheduled only while snippets remain.
    runSnippet(remaining.takeFirst(), SnippetRunTrigger::runOnConnect);
    // Sending may have ended the sequence (an alert, a drop).
    if (!m_banner)
        return;
    // For three snippets, the first runs after the opening delay and the next two each one spacing
    // later. The banner stays for a spacing plus the linger after the last one.
    if (remaining.isEmpty())
        scheduleRunOnConnect(runOnConnectSpacing + runOnConnectBannerLinger, [this] { finishRunOnConnect(); });
    else
        scheduleRunOnConnect(runOnConnectSpacing, [this, remaining] { runOnConnectStep(remaining); });
}

void TerminalSnippetRunner::finishRunOnConnect()
{
    if (m_runOnConnectTimer)
        m_runOnConnectTimer.release()->deleteLater();
    m_banner.reset();
    Q_EMIT changed();
}

void TerminalSnippetRunner::cancelRunOnConnect()
{
    // Any pending step is stopped by deleting its timer. changed is emitted only if a banner was
    // showing.
    m_runOnConnectTimer.reset();
    if (!m_banner)
        return;
    m_banner.reset();
    Q_EMIT changed();
}
