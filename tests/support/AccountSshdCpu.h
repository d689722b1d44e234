#pragma once

#include <sys/types.h>

// CPU time that sshd has spent so far on the sessions of one account: the
// processes named sshd that run as it (each session's unprivileged half,
// which moves and encrypts the data; the privileged monitor, idle while the
// data moves, runs as root and is not counted). Counted by the kernel in
// clock ticks (of 10 ms on this machine).
struct AccountSshdCpu
{
    double userSeconds = 0;
    double kernelSeconds = 0;

    static AccountSshdCpu now(uid_t account);

    double totalSeconds() const { return userSeconds + kernelSeconds; }
    AccountSshdCpu operator-(const AccountSshdCpu &earlier) const
    {
        return {userSeconds - earlier.userSeconds, kernelSeconds - earlier.kernelSeconds};
    }
};
