#include "support/KeyboardInteractivePeer.h"

#include <unistd.h>

#include <vector>

KeyboardInteractivePeer::KeyboardInteractivePeer(Script script)
    : m_script(std::move(script))
    , m_bind(ssh_bind_new())
{
    ssh_key hostKey = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &hostKey) != SSH_OK)
        return;
    // The bind takes the key.
    if (ssh_bind_options_set(m_bind, SSH_BIND_OPTIONS_IMPORT_KEY, hostKey) != SSH_OK) {
        ssh_key_free(hostKey);
        return;
    }
    m_server = std::make_unique<LoopbackTcpServer>([this](int socket) { serve(socket); });
}

KeyboardInteractivePeer::~KeyboardInteractivePeer()
{
    m_server.reset();
    ssh_bind_free(m_bind);
}

QList<QByteArrayList> KeyboardInteractivePeer::answers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

void KeyboardInteractivePeer::serve(int socket)
{
    ssh_session session = ssh_new();
    // The session closes its descriptor; the server closes its own.
    const int descriptor = ::dup(socket);
    bool accepted = false;
    {
        std::lock_guard lock(m_mutex);
        accepted = descriptor >= 0 && ssh_bind_accept_fd(m_bind, session, descriptor) == SSH_OK;
    }
    if (accepted && ssh_handle_key_exchange(session) == SSH_OK) {
        qsizetype round = 0;
        while (ssh_message message = ssh_message_get(session)) {
            if (ssh_message_type(message) == SSH_REQUEST_AUTH)
                answerSignIn(session, message, round);
            else if (ssh_message_type(message) == SSH_REQUEST_SERVICE)
                ssh_message_service_reply_success(message);
            else
                ssh_message_reply_default(message);
            ssh_message_free(message);
        }
    } else if (!accepted && descriptor >= 0) {
        ::close(descriptor);
    }
    ssh_disconnect(session);
    ssh_free(session);
}

void KeyboardInteractivePeer::answerSignIn(ssh_session session, ssh_message message, qsizetype &round)
{
    if (ssh_message_subtype(message) != SSH_AUTH_METHOD_INTERACTIVE) {
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_INTERACTIVE);
        ssh_message_reply_default(message);
        return;
    }
    if (!ssh_message_auth_kbdint_is_response(message)) {
        round = 0;
    } else {
        QByteArrayList answers;
        for (int index = 0; index < ssh_userauth_kbdint_getnanswers(session); ++index)
            answers.append(ssh_userauth_kbdint_getanswer(session, unsigned(index)));
        std::lock_guard lock(m_mutex);
        m_answers.append(answers);
    }
    if (round < m_script.rounds.size()) {
        ask(message, m_script.rounds.at(round++));
    } else if (m_script.endsPartially) {
        ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PUBLICKEY);
        ssh_message_auth_reply_success(message, 1);
    } else {
        ssh_message_auth_reply_success(message, 0);
    }
}

void KeyboardInteractivePeer::ask(ssh_message message, const Round &questions)
{
    std::vector<const char *> prompts;
    std::vector<char> echoes;
    for (const Question &question : questions) {
        prompts.push_back(question.prompt.constData());
        echoes.push_back(question.showsAnswer ? 1 : 0);
    }
    ssh_message_auth_interactive_request(message, "", "", unsigned(questions.size()), prompts.data(), echoes.data());
}
