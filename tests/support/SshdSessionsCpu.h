#pragma once

#include "support/CpuTime.h"

#include <QHash>

#include <sys/types.h>

// The CPU time that the sessions of one test sshd have spent, as the kernel
// counts it (in clock ticks, of 10 ms on this machine): the processes that
// hold its connections (see SshdSessions) and run as the account that signs
// in, each session's unprivileged half, which moves and encrypts the data
// (the privileged monitor, idle while the data moves, runs as root and is
// not counted). No other sshd's sessions count, whoever they run as. Each
// process is known by its pid and start time, so that the time between two
// readings counts only the sessions there at the second one: one that ended
// in between, whose time the first reading holds, is left out, where a sum
// of the two readings' totals would subtract what it had spent.
class SshdSessionsCpu
{
public:
    static SshdSessionsCpu now(int sshdPort, uid_t account);

    // What the sessions there now have spent since `earlier`; those that
    // began since, all they have spent.
    CpuTime since(const SshdSessionsCpu &earlier) const;

private:
    struct Ticks
    {
        qint64 start = 0;
        qint64 user = 0;
        qint64 kernel = 0;
    };

    QHash<qint64, Ticks> m_sessions;
};
