#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <string>

// The tmux runner's own failures: the server has no tmux where it looks, or
// tmux did not answer a command within its bounds. The host itself answered
// in every case: these are never connection errors.
class TmuxManagerError : public std::exception
{
public:
    enum class Kind {
        tmuxNotFound,
        // The command ran past its time limit; waited() says how long.
        noAnswer,
        // The command printed more than is read.
        tooMuchOutput,
    };

    explicit TmuxManagerError(Kind kind);
    static TmuxManagerError noAnswer(std::chrono::seconds waited);

    Kind kind() const { return m_kind; }
    std::chrono::seconds waited() const { return m_waited; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    TmuxManagerError(Kind kind, std::chrono::seconds waited);

    Kind m_kind;
    std::chrono::seconds m_waited;
    std::string m_what;
};
