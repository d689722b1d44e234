#pragma once

#include <QByteArray>

#include <memory>

#include <libssh/sftp.h>

class SFTPSession;

// One open remote file. It keeps its session alive and closes the remote
// handle when destroyed, whether its transfer succeeded or not. Reads and
// writes name their offset; each waits for the server's answer.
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
    };

    // The server applies its own umask to a created file's permissions, as
    // it does for its own default.
    static constexpr mode_t defaultPermissions = 0666;

    // Throws what SFTPSession's requests throw.
    SFTPRemoteFile(std::shared_ptr<SFTPSession> session, const QByteArray &path, Mode mode,
                   mode_t permissions = defaultPermissions);
    ~SFTPRemoteFile();
    SFTPRemoteFile(const SFTPRemoteFile &) = delete;
    SFTPRemoteFile &operator=(const SFTPRemoteFile &) = delete;

    const std::shared_ptr<SFTPSession> &session() const { return m_session; }

    // Up to maxLength bytes at the offset; empty at the end of the file.
    QByteArray read(quint64 offset, qsizetype maxLength);
    // All of data at the offset, confirmed by the server.
    void write(quint64 offset, QByteArrayView data);

private:
    void seek(quint64 offset);

    std::shared_ptr<SFTPSession> m_session;
    sftp_file m_file;
};
