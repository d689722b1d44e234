#pragma once

#include <QString>

#include <stdexcept>

// Failures of name resolution and of the TCP sockets under an SSH session.
class NetworkError : public std::runtime_error
{
public:
    enum class Kind {
        // The host name did not resolve, or the address text is not valid.
        UnresolvedHostName,
        // An address family that cannot be dialled.
        UnsupportedAddressType,
        // Every attempt to open the TCP connection failed; the description
        // carries the system's text for the last cause.
        ConnectFailed,
        // Reading or writing an open connection failed with errorNumber.
        InputOutput,
    };

    NetworkError(Kind kind, const QString &description, int errorNumber = 0);

    Kind kind() const { return m_kind; }
    QString description() const { return QString::fromUtf8(what()); }
    // The errno value behind the failure, 0 when there is none.
    int errorNumber() const { return m_errorNumber; }

private:
    Kind m_kind;
    int m_errorNumber;
};
