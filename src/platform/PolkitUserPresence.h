#pragma once

#include "platform/UserPresence.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>

// User presence confirmed by the desktop's polkit authentication agent: the
// person proves who they are with their own password (or whatever the
// agent's PAM stack takes, such as a fingerprint) in the desktop's own
// dialog, which a click inside the app cannot fake. Each request runs
// polkit's pkcheck for this process and the action "unlock-secrets" (whose
// policy file, installed by the scripts, asks for the user's own
// authentication, never an administrator's).
//
// Where polkit cannot ask (no pkcheck, no polkit service, the action not
// installed, or no authentication agent registered for the session), the
// request goes to `fallback` instead, the in-app confirmation. protection()
// tells which of the two the next request will get, as far as the last
// probe or request showed.
//
// requestConfirmation returns at once; the check runs on a thread of this
// object's own. Requests from the main thread answer NotInteractive, as the
// in-app prompt's do. Destroying the object stops the checks still running (their
// readers get Cancelled) and waits for its threads.
class PolkitUserPresence : public UserPresence
{
public:
    static const QString actionID;

    // `checker` is the pkcheck program to run (a path or a name looked up in
    // PATH). The fallback must outlive this object. Starts a probe() in the
    // background.
    explicit PolkitUserPresence(UserPresence *fallback, QString checker = QStringLiteral("pkcheck"));
    ~PolkitUserPresence() override;
    PolkitUserPresence(const PolkitUserPresence &) = delete;
    PolkitUserPresence &operator=(const PolkitUserPresence &) = delete;

    void requestConfirmation(const QString &reason, std::function<void(Answer)> reply) override;
    Protection protection() const override;

    // Asks polkit, without any dialog, whether it could authenticate the
    // person for this process, and remembers the answer for protection().
    // Blocks for the length of one pkcheck run.
    void probe();

private:
    enum class Outcome { Authorized, NotAuthorized, Dismissed, NoAgent, Unavailable };

    // Runs pkcheck once; the person's answer when polkit could ask.
    Outcome check(bool allowInteraction);
    // pkcheck's subject for this process: "pid,start-time,uid".
    static QString processSubject();

    UserPresence *m_fallback;
    QString m_checker;
    std::atomic<bool> m_closing{false};
    // Guards the members below.
    mutable QMutex m_mutex;
    bool m_polkitCanAsk = false;
    bool m_requestAnswered = false;
    // The checks running now, to be stopped on destruction.
    QSet<qint64> m_runningChecks;
    // Declared last: destroyed first, it waits for the checks.
    QThreadPool m_pool;
};
