/*
 * Runs the scripted keyboard-interactive exchange on each session that LibsshServerPeer hands
 * over. serve reads messages until the session ends and passes sign-in requests to answerSignIn.
 * That either turns any other method away, asks the next scripted round through ask, or gives the
 * script's ending once the rounds run out. Answers are stored under the mutex, since each
 * connection is served on a thread of its own while a test may read answers() from another. The
 * round counter lives on serve's stack, so each connection walks the script from its start.
 */
#include "support/KeyboardInteractivePeer.h"

#include <vector>

// m_server is declared after m_script and m_answers, so it is built only once what serve reads and
// writes already exists.
KeyboardInteractivePeer::KeyboardInteractivePeer(Script script)
    : m_script(std::move(script))
    , m_server([this](ssh_session session) { serve(session); })
{
}

QList<QByteArrayList> KeyboardInteractivePeer::answers() const
{
    // Serving threads append under the same mutex; the list is copied out while it is held.
    std::lock_guard lock(m_mutex);
    return m_answers;
}

void KeyboardInteractivePeer::serve(ssh_session session)
{
    // One counter per connection, handed to answerSignIn by reference.
    qsizetype round = 0;
    // A null message means the session ended or failed, which ends the loop and the handler.
    while (ssh_message message = ssh_message_get(session)) {
        // Service requests are granted so the client can go on to sign in; anything else gets
        // libssh's default refusal.
        if (ssh_message_type(message) == SSH_REQUEST_AUTH)
            answerSignIn(session, message, round);
        else if (ssh_message_type(message) == SSH_REQUEST_SERVICE)
            ssh_message_service_reply_success(message);
        else
            ssh_message_reply_default(message);
        // Each message is freed once it has been replied to.
        ssh_message_free(message);
    }
}

void KeyboardInteractivePeer::answerSignIn(ssh_session session, ssh_message message, qsizetype &round)
{
    if (ssh_message_subtype(message) != SSH_AUTH_METHOD_INTERACTIVE) {
        // Any other method is refused, naming keyboard-interactive as the only one that can
        // continue.
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_INTERACTIVE);
        ssh_message_reply_default(message);
        return;
    }
    if (!ssh_message_auth_kbdint_is_response(message)) {
        // A fresh keyboard-interactive request, not a response to a round, starts the script again
        // from round 0.
        round = 0;
    } else {
        QByteArrayList answers;
        // One list per response, in the order of the round's prompts.
        for (int index = 0; index < ssh_userauth_kbdint_getnanswers(session); ++index)
            answers.append(ssh_userauth_kbdint_getanswer(session, unsigned(index)));
        std::lock_guard lock(m_mutex);
        m_answers.append(answers);
    }
    // With two rounds: the request asks round 0; its response is recorded and round 1 is asked;
    // the next response is recorded and round is then 2, so the ending is given.
    if (round < m_script.rounds.size()) {
        // value() gives an empty instruction for rounds past the list's end.
        const QByteArray instruction = m_script.instructions.value(round);
        ask(message, m_script.rounds.at(round++), instruction);
    } else if (m_script.ending == Ending::Partially) {
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PUBLICKEY);
        // Partial success, with publickey named as the method still needed.
        ssh_message_auth_reply_success(message, 1);
    } else if (m_script.ending == Ending::Refused) {
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_INTERACTIVE);
        // A failure reply that names keyboard-interactive again.
        ssh_message_reply_default(message);
    } else {
        ssh_message_auth_reply_success(message, 0);
    }
}

void KeyboardInteractivePeer::ask(ssh_message message, const Round &questions, const QByteArray &instruction)
{
    // The prompts point into the QByteArrays held in m_script, which outlive the call.
    std::vector<const char *> prompts;
    std::vector<char> echoes;
    for (const Question &question : questions) {
        prompts.push_back(question.prompt.constData());
        echoes.push_back(question.showsAnswer ? 1 : 0);
    }
    // The name is empty, and the count matches both arrays.
    ssh_message_auth_interactive_request(message, "", instruction.constData(), unsigned(questions.size()), prompts.data(),
                                         echoes.data());
}
