#pragma once

#include <QString>

#include <exception>
#include <string>

// The tmux runner's own failure: the server has no tmux where it looks.
class TmuxManagerError : public std::exception
{
public:
    enum class Kind { tmuxNotFound };

    explicit TmuxManagerError(Kind kind);

    Kind kind() const { return m_kind; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    std::string m_what;
};
