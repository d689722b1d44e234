#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

#include <memory>

#include <sys/types.h>

class SFTPSession;
class SFTPSideChannel;

// One open remote file, on its session's transfer channel: reads and writes
// name their offset and are sent without waiting, so that a transfer keeps
// several in flight, and their replies are awaited by id. It keeps its
// session alive. When destroyed it waits for the replies still in flight
// (each bounded by the session's time-out, and none once the channel broke)
// and closes the remote handle, ignoring failures: a transfer that failed or
// was cancelled leaves nothing queued behind it.
class SFTPRemoteFile
{
public:
    enum class Mode {
        // READ
        Read,
        // WRITE | CREAT | TRUNC: an existing file is emptied first.
        Replace,
        // WRITE | CREAT | EXCL: the server refuses an existing file.
        CreateNew,
        // WRITE alone: an existing file, changed only by what is written.
        Write,
    };

    // The server applies its own umask to a created file's permissions, as
    // it does for its own default.
    static constexpr mode_t defaultPermissions = 0666;
    // The most requests a transfer keeps in flight: 2 MiB of 64 KiB pieces,
    // as much as OpenSSH's sftp keeps (64 of 32 KiB) and sshd's 2 MiB window
    // takes. With 64 an upload stalled inside libssh's write, waiting for
    // window, and both directions ran slower (bench/sftp_bench.sh).
    static constexpr int requestsInFlight = 32;

    // Throws what SFTPSession's requests throw.
    SFTPRemoteFile(std::shared_ptr<SFTPSession> session, const QByteArray &path, Mode mode,
                   mode_t permissions = defaultPermissions);
    ~SFTPRemoteFile();
    SFTPRemoteFile(const SFTPRemoteFile &) = delete;
    SFTPRemoteFile &operator=(const SFTPRemoteFile &) = delete;

    const std::shared_ptr<SFTPSession> &session() const { return m_session; }
    // Requests sent and not yet awaited.
    qsizetype inFlight() const { return m_inFlight.size(); }

    // The id of the request.
    quint32 sendRead(quint64 offset, quint32 length);
    quint32 sendWrite(quint64 offset, QByteArrayView data);
    // What a read gave: at most the length asked for; empty at the end of
    // the file.
    QByteArray awaitRead(quint32 id, quint32 askedLength);
    // Returns once the server confirmed the write.
    void awaitWrite(quint32 id);
    // Waits for what is in flight, then closes the handle; throws when the
    // close fails (for a written file: its data may not be stored).
    void close();

private:
    void drain();

    std::shared_ptr<SFTPSession> m_session;
    SFTPSideChannel &m_channel;
    QByteArray m_handle;
    QSet<quint32> m_inFlight;
    bool m_closed = false;
};
