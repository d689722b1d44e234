#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Where an attachment lands on the server and how its path reaches the
// shell. The folder comes from the shell's own working-directory report,
// which is server output: nothing from it may carry a control character
// into the line that "Insert Path" types, where Ctrl-U or a Return would
// act on the person's command line.
class RemoteAttachmentPaths
{
public:
    RemoteAttachmentPaths() = delete;

    // The longest folder a report may name, in UTF-8 bytes: the longest path
    // that Linux opens.
    static constexpr qsizetype maximumFolderLength = 4096;

    // The folder an OSC 7 report names: the path of a "file" URL (percent-
    // decoded) or an absolute plain path, normalised so that it shows where
    // it leads: "." and empty components dropped, and each ".." taking away
    // the component before it, as `cd` reads a path (at the root it stays
    // there). None, so that uploads go to the home folder, for no report, a
    // blank one, an empty path, a relative path, another scheme, a path
    // holding a control character (NUL, C0, DEL, C1) once decoded, or a
    // normalised path longer than maximumFolderLength.
    static std::optional<QString> parseWorkingDirectoryReport(const std::optional<QString> &report);

    // A suggested file name as one remote file name: "/" and control
    // characters become "_", the ends are trimmed; a name that is empty,
    // "." or ".." (which would name a folder) becomes a time-stamped
    // "attachment" name.
    static QString remoteAttachmentName(const QString &fileName,
                                        const QDateTime &when = QDateTime::currentDateTime());

    // The name inside the folder; an empty folder or "/" is the root. A
    // folder ending in "/" is kept as it is (a doubled slash is harmless).
    static QString remoteAttachmentPath(const QString &folder, const QString &name);

    // The paths as shell words joined by one space, for typing into the
    // shell without a Return. The account's shell may be any of sh, bash,
    // zsh, fish or tcsh, and a name may hold what one of them reads
    // differently from the others ("\'" in quotes, "!").
    static QString insertionText(const QStringList &paths);
};
