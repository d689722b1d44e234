#pragma once

#include "support/BenchPeer.h"

#include <QTemporaryDir>

// A real sshd whose "sftp" subsystem is the hostile SFTP server of
// tests/support/hostile-sftp-server (endless, huge and stalled listings, a
// file whose reads are never answered), with a saved host signing in to it
// (its host key pinned) and OpenSSH's sftp pointed at the same server.
struct HostileSFTPPeer : BenchPeer
{
    // False when sshd did not start (see sshd.errorString()).
    bool start();
    // How many requests the server has left unanswered so far.
    int heldRequests() const;

private:
    QTemporaryDir m_notes;
};
