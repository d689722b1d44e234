#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <libssh/libssh.h>

class SSHCancellation;

// Runs the sign-in's libssh calls on a session in non-blocking mode and does
// their waiting itself, on the server's socket, for as long as it lives. A
// blocking call of libssh 0.10 whose server hangs up (a DISCONNECT after a
// refused password, say) closes libssh's descriptor and then waits on none
// until its whole time-out has passed; here the hang-up ends the wait at
// once.
//
// It also tells the server's sign-in banners apart. libssh keeps only the
// last one. The banner a server sends before any credential is its notice
// (sshd's Banner, a legal text); one that arrives after a credential went is
// what the server says of it (PAM's account messages), the reason for a
// hang-up that follows.
class SSHSessionWait
{
public:
    using Clock = std::chrono::steady_clock;

    // Makes the session non-blocking until destroyed. `serverSocket` is a
    // descriptor of the server's connection that stays open when libssh
    // closes its own.
    SSHSessionWait(ssh_session session, int serverSocket, SSHCancellation &cancellation, Clock::duration timeout);
    ~SSHSessionWait();
    SSHSessionWait(const SSHSessionWait &) = delete;
    SSHSessionWait &operator=(const SSHSessionWait &) = delete;

    // Makes `call` again and again, waiting in between until the server
    // sends something (or takes what libssh has to write), until it answers
    // other than `again`; returns that answer. Throws SSHConnectionError:
    // DisconnectedByServer with the server's reason, or ClosedDuringSignIn
    // with the banner sent after a credential as its reason and the notice,
    // once the server has hung up; ServerMessageRefused at sign-in as soon
    // as libssh has refused what the server sent;
    // AnsweredTooSlowly when `timeout` passes before the call is done;
    // NotConnected once cancelled.
    int complete(const std::function<int()> &call, int again) const;

    // Before the first credential goes to the server: the banner it sent
    // until now is its notice.
    void sendingCredential();
    // The banner the server sent after a credential (PAM's account messages,
    // such as that the password must be changed); empty for none, and where
    // it only repeats the notice.
    QString signInMessage() const;

private:
    [[noreturn]] void raiseHangUp() const;
    [[noreturn]] void raiseRefusal() const;
    void waitForServer(Clock::time_point deadline) const;

    ssh_session m_session;
    int m_serverSocket;
    SSHCancellation &m_cancellation;
    Clock::duration m_timeout;
    // Set once a credential was sent: the server's notice, empty for none.
    std::optional<QString> m_notice;
};
