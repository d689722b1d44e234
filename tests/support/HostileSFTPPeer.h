#pragma once

#include "support/BenchPeer.h"

#include <QTemporaryDir>

// A real sshd whose "sftp" subsystem is the hostile SFTP server of
// tests/support/hostile-sftp-server (endless, huge and stalled listings, a
// file whose reads are never answered, one whose read ends the server,
// removals never answered; or, silent, nothing answered after INIT), with
// a saved host signing in to it (its host key pinned) and OpenSSH's sftp
// pointed at the same server.
struct HostileSFTPPeer : BenchPeer
{
    enum class Service {
        Hostile,
        // Answers INIT, then no request.
        SilentAfterInit,
    };

    // The tests sign in as their own account, the benchmarks as theirs.
    explicit HostileSFTPPeer(Account account = Account::Tests, Service service = Service::Hostile)
        : BenchPeer({}, account)
        , m_service(service)
    {
    }
    // The server ends before its notes' folder goes.
    ~HostileSFTPPeer() { sshd.stop(); }
    HostileSFTPPeer(const HostileSFTPPeer &) = delete;
    HostileSFTPPeer &operator=(const HostileSFTPPeer &) = delete;

    // False when sshd did not start (see errorString()).
    bool start();
    // How many requests the server has left unanswered so far.
    int heldRequests() const;

private:
    // The server's notes, written as the account, and the copy of it that
    // the account runs.
    QTemporaryDir m_notes;
    Service m_service;
};
