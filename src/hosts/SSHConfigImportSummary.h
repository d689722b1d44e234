#pragma once

#include <QString>

// The outcome of one Import run of the config import. The counts add up to
// the number of selected entries.
struct SSHConfigImportSummary
{
    // Written as new hosts: no saved host matched.
    int imported = 0;
    // Written over a matching saved host.
    int replaced = 0;
    // Written as numbered copies.
    int copied = 0;
    // Matching entries left out under "Skip duplicates".
    int skipped = 0;
    // Matching entries left out under "Replace existing" because the old
    // host's credentials could not be removed from the keyring.
    int notReplaced = 0;
    // Entries whose hosts the store refuses (Host::refusal), or, when the
    // whole import would make the host list too large, every entry.
    int refused = 0;
    // Why: a clause for the first refused entry ("its port is 0, not 1 to
    // 65535"), or a whole sentence when the whole import was refused.
    QString refusal;

    int writtenCount() const { return imported + replaced + copied; }
    int selectedCount() const { return writtenCount() + skipped + notReplaced + refused; }
    QString title() const;
    QString message() const;
    // "Done" closes the sheet; "OK" keeps it open.
    QString buttonTitle() const;

    friend bool operator==(const SSHConfigImportSummary &, const SSHConfigImportSummary &) = default;
};
