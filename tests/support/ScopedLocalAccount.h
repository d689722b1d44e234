#pragma once

#include <QString>

#include <sys/types.h>

// A local account made for one test, deleted again when the object goes:
// its own user and primary group, and membership of a second group that it
// shares with no other account. Its name and groups are fresh for each
// object, so that test programs running side by side never meet. It can log
// in to a test sshd with the fixture's client key (the fixture's
// authorized_keys serves every account). For tests about login shells, it
// can have one of its own and a home (from /etc/skel, removed with it) for
// what that shell keeps there.
//
// Needs root (useradd, groupadd); isValid() is false otherwise, and
// errorString() says why.
class ScopedLocalAccount
{
public:
    // No home, /bin/sh as its shell.
    ScopedLocalAccount();
    // A home, and `loginShell`.
    explicit ScopedLocalAccount(const QString &loginShell);
    ~ScopedLocalAccount();
    ScopedLocalAccount(const ScopedLocalAccount &) = delete;
    ScopedLocalAccount &operator=(const ScopedLocalAccount &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    // The group the account belongs to besides its own.
    gid_t sharedGroupId() const { return m_sharedGroupId; }

    // Gives the account a password of its own, made up here, for password
    // logins; false (and errorString()) when chpasswd refuses. Never print
    // it.
    bool setRandomPassword();
    QString password() const { return m_password; }

    // Makes the account expired (`chage -E 0`), so that PAM's account check
    // refuses it whatever its credentials; false (and errorString()) when
    // chage refuses.
    bool expire();

private:
    bool create(const QString &loginShell);

    QString m_name;
    QString m_sharedGroup;
    bool m_madeGroup = false;
    bool m_madeUser = false;
    bool m_hasHome = false;
    uid_t m_uid = 0;
    gid_t m_sharedGroupId = 0;
    QString m_password;
    QString m_error;
};
