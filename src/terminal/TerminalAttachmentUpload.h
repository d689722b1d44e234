#pragma once

#include "records/Host.h"
#include "terminal/TerminalAttachment.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class SFTPConnection;
class TerminalScreenModel;

// One batch of attachments sent over an SFTP connection of its own (never
// the terminal's), made for the batch. It starts when made and reports to
// `screen` on the main thread: progress, then one result. Its screen owns
// it, so nothing of it outlives the session: destroying it destroys the
// connection, which cuts its session off and joins its thread (what a write
// made is then removed by a later session to the server, SFTPLeftovers).
// Before that, cancel() ends it cleanly.
//
// Each file replaces one of the same name through a temporary beside it: a
// failed upload leaves the old file whole. A folder that refuses the
// temporary fails the upload, saying so, rather than have the file
// rewritten in place. Without a reported folder the files go to the home
// folder; a home folder that cannot be found fails the upload rather than
// writing into "/".
class TerminalAttachmentUpload : public QObject
{
    Q_OBJECT

public:
    struct Batch
    {
        Host host;
        std::optional<Host> jumpHost;
        QList<TerminalAttachment> attachments;
        // None for the home folder.
        std::optional<QString> targetFolder;
    };

    TerminalAttachmentUpload(TerminalScreenModel &screen, Batch batch);
    ~TerminalAttachmentUpload() override;

    // The file being written stops at once; behind it, its temporary is
    // removed while the server answers (one that has stopped answering is
    // cut off), then the connection closes, and only then does the screen
    // hear that the upload was cancelled, with the files written before.
    // Nothing once the result is out.
    void cancel();
    bool isCancelled() const { return m_isCancelled; }

private:
    QCoro::Task<> run(Batch batch);
    // Removes what earlier sessions left once the result is out, then
    // closes the connection; neither fails in a way that matters here.
    QCoro::Task<> closeConnection(bool removingLeftovers);

    QPointer<TerminalScreenModel> m_screen;
    std::unique_ptr<SFTPConnection> m_connection;
    bool m_isCancelled = false;
    bool m_hasResult = false;
};
