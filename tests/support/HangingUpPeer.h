#pragma once

#include "support/LibsshServerPeer.h"

#include <QByteArray>

#include <chrono>
#include <optional>

// An SSH server of the tests' own (LibsshServerPeer) that hangs up at a
// scripted moment: with a DISCONNECT that gives a reason, as OpenSSH does
// after too many refused passwords, or by closing the connection without a
// word, as dropbear's idle time-out does, or after a sign-in banner, as
// OpenSSH does for an account that PAM refuses. It takes any password, and
// runs a "shell" that prints what it is given.
// Before it hangs up it may close the shell's channel, as servers that end
// every channel before their goodbye do, and it may open forwarded-tcpip
// channels that nobody asked for.
class HangingUpPeer
{
public:
    enum class Moment {
        // When the client asks for the sign-in service.
        SignInService,
        // When the client sends its password.
        Password,
        // Once the shell has printed its output.
        ShellRunning,
        // Once the shell has printed its output and a line was typed.
        LineTyped,
    };

    struct Script
    {
        Moment moment = Moment::Password;
        // Sent in a DISCONNECT; without one, the connection just closes.
        std::optional<QByteArray> reason;
        QByteArray shellOutput = "peer shell\r\n";
        // Sent as a sign-in banner just before the hang-up.
        std::optional<QByteArray> banner;
        // Sent as a sign-in banner with the answer to the first sign-in
        // request, before any credential came: a server's notice, as
        // sshd's Banner sends it.
        std::optional<QByteArray> notice;
        // Closes the shell's channel (without an exit status) this long
        // before it hangs up.
        std::optional<std::chrono::milliseconds> closesChannelFirst;
        // While the shell runs: opens this many forwarded-tcpip channels,
        // one after another, and prints how many the client refused
        // ("refused N of M"), or "unanswered" for the first it neither
        // opened nor refused within two seconds; then hangs up.
        int unaskedChannelOpens = 0;
        // Without a reason: resets the connection (as a server killed with
        // input unread does) instead of closing it.
        bool resets = false;
    };

    explicit HangingUpPeer(Script script);

    // 0 when it could not listen.
    int port() const { return m_server.port(); }

private:
    void serve(ssh_session session);
    // False once it has hung up.
    bool answer(ssh_session session, ssh_message message, ssh_channel &channel, bool &noticeSent);
    void hangUp(ssh_session session);
    void sendBanner(ssh_session session, const QByteArray &text);
    void runShell(ssh_session session, ssh_channel channel);
    void openUnaskedChannels(ssh_session session, ssh_channel shell);

    Script m_script;
    // Last: its threads stop before the rest goes.
    LibsshServerPeer m_server;
};
