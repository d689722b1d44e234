#pragma once

#include "support/LoopbackTcpServer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <memory>
#include <mutex>

#include <libssh/server.h>

// An SSH server of the tests' own, on libssh's server side in the test
// program, that signs clients in through keyboard-interactive alone and
// asks the rounds of questions a test scripts: the shapes that second
// factors and other PAM stacks ask, which the tests' sshd cannot be made to
// ask on this machine. It offers no other method, records every answer it
// gets, and after the last round lets the client in, or with
// `endsPartially` says that it needs publickey as well.
class KeyboardInteractivePeer
{
public:
    struct Question
    {
        QByteArray prompt;
        bool showsAnswer = false;
    };
    using Round = QList<Question>;
    struct Script
    {
        QList<Round> rounds;
        bool endsPartially = false;
    };

    explicit KeyboardInteractivePeer(Script script);
    ~KeyboardInteractivePeer();
    KeyboardInteractivePeer(const KeyboardInteractivePeer &) = delete;
    KeyboardInteractivePeer &operator=(const KeyboardInteractivePeer &) = delete;

    // 0 when it could not listen.
    int port() const { return m_server ? m_server->port() : 0; }
    // The answers of every round answered so far, in order.
    QList<QByteArrayList> answers() const;

private:
    void serve(int socket);
    // Answers one sign-in message; round is the next round to ask.
    void answerSignIn(ssh_session session, ssh_message message, qsizetype &round);
    void ask(ssh_message message, const Round &questions);

    Script m_script;
    ssh_bind m_bind = nullptr;
    mutable std::mutex m_mutex;
    QList<QByteArrayList> m_answers;
    // Last: its threads stop before the rest goes.
    std::unique_ptr<LoopbackTcpServer> m_server;
};
