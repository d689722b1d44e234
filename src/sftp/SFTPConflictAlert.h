#pragma once

#include "sftp/SFTPConflictPrompt.h"

#include <QString>

#include <optional>

// What the name-conflict alert shows for a prompt: its title and the titles
// of its replace and copy buttons ("Cancel" is always there). The replace
// button is left out (empty title) when a folder stands at the name, the
// copy button when the question is whether to overwrite in place.
struct SFTPConflictAlert
{
    QString title;
    QString replaceTitle;
    QString keepBothTitle;

    // "File Conflict" without a prompt.
    static SFTPConflictAlert forPrompt(const std::optional<SFTPConflictPrompt> &prompt);

    bool operator==(const SFTPConflictAlert &) const = default;
};
