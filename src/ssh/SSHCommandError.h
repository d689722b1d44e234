#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <string>

// A command run on the server that ended with a failure status. The
// connection is fine; only the command failed. Kept apart from
// SSHConnectionError on purpose: the text is the server's, and no word in
// it may make the connection count as lost.
class SSHCommandError : public std::exception
{
public:
    // The longest line of the server's that a description shows: a longer
    // one is cut and ends in "…".
    static constexpr qsizetype maximumLineLength = 1024;

    // The description is the last non-blank line the command wrote to its
    // error output (cut to maximumLineLength, its control and bidirectional
    // formatting characters written out), or a fixed text naming the status
    // when it wrote none.
    SSHCommandError(int exitStatus, const QByteArray &standardError);

    int exitStatus() const { return m_exitStatus; }
    QString errorDescription() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_exitStatus;
    QString m_description;
    std::string m_what;
};
