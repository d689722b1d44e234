/*
 * Creates and removes a throwaway local account by running the system's account tools as child
 * processes. The constructor draws one random tag for both the user name and the shared group
 * name. create() adds the group, then the user as its member, and reads back both ids. The
 * destructor deletes only what was made, the user before the group. setRandomPassword() and
 * expire() change the account once it exists.
 */
#include "support/ScopedLocalAccount.h"

#include <QProcess>
#include <QRandomGenerator>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False when the tool does not finish within 30 seconds, crashes or exits non-zero.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

ScopedLocalAccount::ScopedLocalAccount()
    : ScopedLocalAccount(QString())
{
}

ScopedLocalAccount::ScopedLocalAccount(const QString &loginShell)
    : m_hasHome(!loginShell.isEmpty())
{
    // A 32-bit random number in hex, e.g. 3f2a9c1, gives ottavel-t3f2a9c1 and ottavel-g3f2a9c1.
    const QString tag = QString::number(QRandomGenerator::system()->generate(), 16);
    m_name = u"ottavel-t"_s + tag;
    m_sharedGroup = u"ottavel-g"_s + tag;
    // create() may already have set a more telling error (no root); otherwise a general one is
    // given.
    if (!create(m_hasHome ? loginShell : u"/bin/sh"_s) && m_error.isEmpty())
        m_error = u"the account could not be made"_s;
}

ScopedLocalAccount::~ScopedLocalAccount()
{
    // userdel also removes the account's own group (and, with --remove, its
    // home).
    if (m_madeUser)
        run(u"userdel"_s, m_hasHome ? QStringList{u"--remove"_s, m_name} : QStringList{m_name});
    if (m_madeGroup)
        run(u"groupdel"_s, {m_sharedGroup});
}

bool ScopedLocalAccount::setRandomPassword()
{
    // Two 64-bit random numbers in base 36, up to 13 characters each.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36)
                             + QString::number(QRandomGenerator::system()->generate64(), 36);
    // chpasswd reads standard input, so the password never shows up in the
    // process list.
    QProcess chpasswd;
    chpasswd.start(u"chpasswd"_s, {});
    chpasswd.write((m_name + u':' + password + u'\n').toUtf8());
    chpasswd.closeWriteChannel();
    if (!chpasswd.waitForFinished(30000) || chpasswd.exitStatus() != QProcess::NormalExit || chpasswd.exitCode() != 0) {
        m_error = u"chpasswd refused a password for the account"_s;
        return false;
    }
    m_password = password;
    return true;
}

bool ScopedLocalAccount::expire()
{
    if (!run(u"chage"_s, {u"--expiredate"_s, u"0"_s, m_name})) {
        m_error = u"chage could not expire the account"_s;
        return false;
    }
    return true;
}

bool ScopedLocalAccount::create(const QString &loginShell)
{
    if (::geteuid() != 0) {
        m_error = u"making an account needs root"_s;
        return false;
    }
    m_madeGroup = run(u"groupadd"_s, {m_sharedGroup});
    if (!m_madeGroup)
        return false;
    // "*" is no password at all, where "!" (useradd's default) would lock the
    // account, and sshd turns locked accounts away whatever the key.
    m_madeUser = run(u"useradd"_s, {m_hasHome ? u"--create-home"_s : u"--no-create-home"_s, u"--shell"_s, loginShell,
                                    u"--password"_s, u"*"_s, u"--groups"_s, m_sharedGroup, u"--comment"_s,
                                    u"Ottavel test account"_s, m_name});
    if (!m_madeUser)
        return false;
    // The ids are read from the account database after useradd, since run() keeps none of the
    // tools' output.
    const passwd *account = ::getpwnam(m_name.toUtf8().constData());
    const group *shared = ::getgrnam(m_sharedGroup.toUtf8().constData());
    if (!account || !shared)
        return false;
    m_uid = account->pw_uid;
    m_sharedGroupId = shared->gr_gid;
    return true;
}
