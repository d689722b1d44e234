#pragma once

#include <QString>

#include <exception>
#include <string>

// The local port forward's own failures: a configuration that cannot work
// and a listener that could not be opened. Each case has one text, its
// description.
class LocalPortForwardError : public std::exception
{
public:
    enum class Kind {
        InvalidHost,
        InvalidPort,
        LocalPortInUse,
        LocalBindFailed,
    };

    // "<label> can't be empty."
    static LocalPortForwardError invalidHost(const QString &label);
    // "<label> must be between 1 and 65535 (got <value>)."
    static LocalPortForwardError invalidPort(const QString &label, qint64 value);
    static LocalPortForwardError localPortInUse(const QString &host, qint64 port);
    // The detail ends the text; no full stop is added.
    static LocalPortForwardError localBindFailed(const QString &host, qint64 port, const QString &detail);

    // A failure to open the listener on host:port as this error: unchanged
    // when it already is one, localPortInUse for EADDRINUSE, else
    // localBindFailed with the failure's text as detail.
    static LocalPortForwardError bindFailure(const std::exception_ptr &error, const QString &host, qint64 port);

    Kind kind() const { return m_kind; }
    // invalidHost, invalidPort: the field's label.
    QString label() const;
    // localPortInUse, localBindFailed: the bind host.
    QString host() const;
    // invalidPort: the value; localPortInUse, localBindFailed: the port.
    qint64 number() const { return m_number; }
    QString detail() const;

    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const LocalPortForwardError &other) const;

private:
    LocalPortForwardError(Kind kind, QString text, qint64 number, QString detail);

    Kind m_kind;
    // The label or the host, by case.
    QString m_text;
    qint64 m_number;
    QString m_detail;
    std::string m_what;
};
