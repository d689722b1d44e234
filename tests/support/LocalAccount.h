#pragma once

#include <QString>

#include <sys/types.h>

class QProcess;

// A plain local account that tests and benchmarks sign in as, so that a
// login runs a fresh account's start-up files and never those of whoever
// runs them (root's may start a language manager, or worse): its ids and
// home, and what handing files to it and running programs as it take.
class LocalAccount
{
public:
    // No account: isValid() is false.
    LocalAccount() = default;

    // The tests' own account, which scripts/test makes (with a home from
    // /etc/skel) and names in OTTAVEL_TEST_USER.
    static LocalAccount ofTests();
    // The account named in the environment variable (OTTAVEL_BENCH_USER for
    // the benchmarks'). Not valid when the variable is unset, no such
    // account exists, or it is root.
    static LocalAccount namedIn(const char *variable);
    // The account `name`, as above.
    static LocalAccount named(const QString &name);

    bool isValid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    QString home() const { return m_home; }

    // Gives `path` to the account, and everything beneath it when it is a
    // folder (links themselves, never what they point at). Needs root.
    bool giveTo(const QString &path) const;
    // Makes `process` run as the account: its ids, and HOME, USER, LOGNAME
    // and SHELL of its own in the process's environment (which is set from
    // the current one when none was set). Needs root.
    void runAs(QProcess &process) const;

private:
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_home;
    QString m_shell;
};
