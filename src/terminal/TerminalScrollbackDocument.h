#pragma once

#include <QString>

#include <optional>

// The terminal's text handed to the save dialog of a scrollback export: a
// plain-text document with its suggested file name.
struct TerminalScrollbackDocument
{
    // The name offered when there is no document.
    static const QString fallbackFileName;

    QString text;
    QString filename;

    // Writes the text as UTF-8, replacing the file whole (readable by the
    // user alone, never through a link at the name); the error's text when
    // that failed.
    std::optional<QString> write(const QString &path) const;
};
