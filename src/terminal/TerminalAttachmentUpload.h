#pragma once

#include "records/Host.h"
#include "terminal/TerminalAttachment.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class TerminalScreenModel;

// One batch of attachments sent over an SFTP connection of its own (never
// the terminal's), made for the batch and disconnected at its end whatever
// happens. Runs on the main thread; it sees the screen only through
// `screen`, so a screen that goes away meanwhile misses the reports, and the
// connection's host-key questions are then rejected.
//
// Each file replaces one of the same name through a temporary beside it: a
// failed upload leaves the old file whole. A folder that refuses the
// temporary fails the upload, saying so, rather than have the file
// rewritten in place. Without a reported folder the files go to the home
// folder; a home folder that cannot be found fails the upload rather than
// writing into "/".
class TerminalAttachmentUpload
{
public:
    TerminalAttachmentUpload() = delete;

    static QCoro::Task<> run(QPointer<TerminalScreenModel> screen, Host host, std::optional<Host> jumpHost,
                             QList<TerminalAttachment> attachments, std::optional<QString> targetFolder);
};
