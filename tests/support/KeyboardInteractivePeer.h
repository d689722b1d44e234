#pragma once

#include "support/LibsshServerPeer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <mutex>

// An SSH server of the tests' own (LibsshServerPeer) that signs clients in
// through keyboard-interactive alone and asks the rounds of questions a test
// scripts: the shapes that second factors and other PAM stacks ask, which
// the tests' sshd cannot be made to ask on this machine. It offers no other method, records every answer it
// gets, and after the last round lets the client in, says that it needs
// publickey as well, or refuses (a PAM account stage that denies after the
// password was taken).
class KeyboardInteractivePeer
{
public:
    struct Question
    {
        QByteArray prompt;
        bool showsAnswer = false;
    };
    using Round = QList<Question>;
    // What the peer says after the last round.
    enum class Ending { SignedIn, Partially, Refused };
    struct Script
    {
        QList<Round> rounds;
        Ending ending = Ending::SignedIn;
        // The instruction sent with each round, in order; rounds past the
        // list's end have none.
        QByteArrayList instructions;
    };

    explicit KeyboardInteractivePeer(Script script);

    // 0 when it could not listen.
    int port() const { return m_server.port(); }
    // The answers of every round answered so far, in order.
    QList<QByteArrayList> answers() const;

private:
    void serve(ssh_session session);
    // Answers one sign-in message; round is the next round to ask.
    void answerSignIn(ssh_session session, ssh_message message, qsizetype &round);
    void ask(ssh_message message, const Round &questions, const QByteArray &instruction);

    Script m_script;
    mutable std::mutex m_mutex;
    QList<QByteArrayList> m_answers;
    // Last: its threads stop before the rest goes.
    LibsshServerPeer m_server;
};
