#pragma once

#include <QString>

// A folder made read-only where it stands, as `mount -o remount,bind,ro` on
// it does while the app runs: writes under it fail with "read-only file
// system", for root too, where a mode does not stop them.
//
// The read-only bind mount lies in a mount namespace of the calling thread's
// own (as SmallDisk's disk does): threads that it starts from then on see it
// too, nothing outside this process does, and nothing stays mounted should
// the test die.
//
// Needs root; isValid() is false otherwise, and errorString() says why.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Takes the read-only mount away: the folder is written as before.
    void makeWritable();

private:
    QString m_path;
    bool m_mounted = false;
    QString m_error;
};
