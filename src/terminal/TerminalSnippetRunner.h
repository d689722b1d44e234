#pragma once

#include "records/Host.h"
#include "snippets/SnippetStore.h"
#include "terminal/PendingSnippetRun.h"
#include "terminal/RunOnConnectBanner.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class TerminalRepeatScheduler;

// The snippet side of one terminal screen: the picker sheet, the routing of
// a chosen snippet through the value prompt and the confirmation sheet (each
// presented a moment after the sheet before it has closed), sending a
// snippet's lines as one write with a run record, and the host's
// run-on-connect snippets once per screen with their banner.
//
// Owned by the screen's model, which hands in what it knows of the session
// (host, tmux choice, whether its terminal is connected) and starts and
// stops run-on-connect from its connection lifecycle. Runs on the main
// thread; every wait goes through the scheduler.
class TerminalSnippetRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A terminal screen's model owns its snippet runner.")

    Q_PROPERTY(SnippetStore *store READ store NOTIFY storeChanged)
    // The snippet picker sheet is up.
    Q_PROPERTY(bool showingSnippets READ showingSnippets WRITE setShowingSnippets NOTIFY changed)
    // A snippet waits for its values: the value prompt shows it. The id
    // changes with every new pending run, so a new sheet is made.
    Q_PROPERTY(bool hasVariablesPrompt READ hasVariablesPrompt NOTIFY changed)
    Q_PROPERTY(QString variablesRunID READ variablesRunID NOTIFY changed)
    Q_PROPERTY(Snippet variablesSnippet READ variablesSnippet NOTIFY changed)
    // A snippet waits for its confirmation.
    Q_PROPERTY(bool hasConfirmation READ hasConfirmation NOTIFY changed)
    Q_PROPERTY(QString confirmationRunID READ confirmationRunID NOTIFY changed)
    Q_PROPERTY(Snippet confirmationSnippet READ confirmationSnippet NOTIFY changed)
    // The run-on-connect banner.
    Q_PROPERTY(bool showsRunOnConnectBanner READ showsRunOnConnectBanner NOTIFY changed)
    Q_PROPERTY(QString runOnConnectTitle READ runOnConnectTitle NOTIFY changed)
    Q_PROPERTY(QString runOnConnectDetail READ runOnConnectDetail NOTIFY changed)

public:
    enum class PromptKind { Variables, Confirmation };

    // What the screen supplies.
    struct Session
    {
        std::function<Host()> host;
        std::function<std::optional<QString>()> sessionOverride;
        // Types the snippet's lines into the terminal in one write; false
        // when nothing could be sent (no terminal, or not connected).
        std::function<bool(const Snippet &snippet)> sendLines;
        // Tells the person something with an alert (title, message).
        std::function<void(const QString &title, const QString &message)> notify;
        // Closes the screen's other sheets that choose snippets.
        std::function<void()> closeOtherSheets;
    };

    static constexpr std::chrono::milliseconds promptDelay{150};
    static constexpr std::chrono::milliseconds runOnConnectDelay{700};
    // With tmux attach or a chosen tmux session the shell needs longer.
    static constexpr std::chrono::milliseconds runOnConnectTmuxDelay{1200};
    static constexpr std::chrono::milliseconds runOnConnectSpacing{150};
    static constexpr std::chrono::milliseconds runOnConnectBannerLinger{1200};

    TerminalSnippetRunner(TerminalRepeatScheduler &scheduler, Session session, QObject *parent = nullptr);
    ~TerminalSnippetRunner() override;

    SnippetStore *store() const { return m_store; }
    void setStore(SnippetStore *store);

    bool showingSnippets() const { return m_showingSnippets; }
    void setShowingSnippets(bool showing);
    bool hasVariablesPrompt() const { return m_variables.has_value(); }
    QString variablesRunID() const;
    Snippet variablesSnippet() const { return m_variables ? m_variables->snippet : Snippet(); }
    bool hasConfirmation() const { return m_confirmation.has_value(); }
    QString confirmationRunID() const;
    Snippet confirmationSnippet() const { return m_confirmation ? m_confirmation->snippet : Snippet(); }
    bool showsRunOnConnectBanner() const { return m_banner.has_value(); }
    QString runOnConnectTitle() const { return m_banner ? m_banner->title() : QString(); }
    QString runOnConnectDetail() const { return m_banner ? m_banner->detail() : QString(); }
    const std::optional<PendingSnippetRun> &pendingVariables() const { return m_variables; }
    const std::optional<PendingSnippetRun> &pendingConfirmation() const { return m_confirmation; }
    const std::optional<RunOnConnectBanner> &runOnConnectBanner() const { return m_banner; }

    // A snippet chosen in a sheet: values first, then confirmation, else it
    // runs at once.
    void runChosenSnippet(const Snippet &snippet, SnippetRunTrigger trigger);
    // The picker's choice.
    Q_INVOKABLE void runFromPicker(const Snippet &snippet);
    // The value prompt's Run or Continue, for the run it was built for.
    Q_INVOKABLE void runSnippetWithValues(const QVariantMap &values);
    // The confirmation sheet's Run, for the run it was built for.
    Q_INVOKABLE void runConfirmedSnippet(const Snippet &snippet);
    // A sheet went away without running.
    Q_INVOKABLE void dismissVariablesPrompt();
    Q_INVOKABLE void dismissConfirmation();

    // Sends the lines and records the run; a run that sent nothing is not
    // recorded and the person is told.
    void runSnippet(const Snippet &snippet, SnippetRunTrigger trigger);
    // Says why a snippet whose commands hold a control character is not
    // run, and returns true; false for any other snippet.
    bool refusesToRun(const Snippet &snippet);
    void presentSnippetPrompt(const Snippet &snippet, SnippetRunTrigger trigger, PromptKind kind);

    // After every successful connection whose shell is new (not a tmux
    // session that ran already); runs the host's automatic snippets once
    // for the life of the screen.
    void startRunOnConnectSnippets();
    // Stops a sequence still waiting or sending; it is not resumed later.
    void cancelRunOnConnect();
    bool hasRunOnConnectSnippets() const { return m_hasRunOnConnectSnippets; }

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void closeSnippetSheets();
    void runOnConnectStep(QList<Snippet> remaining);
    void finishRunOnConnect();
    void scheduleRunOnConnect(std::chrono::milliseconds delay, std::function<void()> step);

    TerminalRepeatScheduler &m_scheduler;
    Session m_session;
    QPointer<SnippetStore> m_store;
    bool m_showingSnippets = false;
    std::optional<PendingSnippetRun> m_variables;
    std::optional<PendingSnippetRun> m_confirmation;
    // Prompts scheduled to open; nothing cancels them but the screen going.
    std::list<std::unique_ptr<QObject>> m_promptTimers;

    bool m_hasRunOnConnectSnippets = false;
    std::optional<RunOnConnectBanner> m_banner;
    std::unique_ptr<QObject> m_runOnConnectTimer;
};
