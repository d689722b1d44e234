#pragma once

#include <QString>
#include <QTemporaryDir>

// A small disk of its own (a tmpfs) for tests of what happens when a disk
// fills up.
//
// It is mounted in a mount namespace of the calling thread's own: threads
// that this thread starts from then on share it (an SFTP connection's worker
// made afterwards writes to it), and nothing outside this process ever sees
// it, so nothing stays mounted should the test die. The calling thread keeps
// that namespace, which shows the same files once the disk is gone.
//
// Needs root; isValid() is false otherwise, and errorString() says why.
class SmallDisk
{
public:
    explicit SmallDisk(quint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_mountPoint.path(); }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};
