#pragma once

#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one section of an OpenSSH client config sets (the global section, a
// Host block, or the defaults gathered from both). Used by the parser only.
struct SSHConfigOptions
{
    std::optional<QString> hostname;
    std::optional<QString> username;
    std::optional<int> port;
    std::optional<QString> identityFile;
    std::optional<QString> proxyJump;
    QList<SSHConfigUnsupportedDirective> unsupportedDirectives;

    // Applies one directive line of this section. Within a section the last
    // line of a keyword wins; a line without a usable argument clears the
    // value again, except Port, which keeps its value and is recorded.
    void apply(const QString &keyword, const QStringList &arguments, qsizetype lineNumber);
    // Every value that `other` holds replaces this one's; records stay.
    void overrideValuesWith(const SSHConfigOptions &other);

    friend bool operator==(const SSHConfigOptions &, const SSHConfigOptions &) = default;

private:
    void applyPort(const QString &keyword, const QStringList &arguments, qsizetype lineNumber);
    void record(const QString &keyword, const QStringList &arguments, qsizetype lineNumber, const QString &reason);
};
