/*
 * Looks an account up in the password database. Its ids are then used to hand file trees over with
 * lchown and to make a QProcess start as that account. An account is valid only when it is found
 * and is not uid 0; giveTo and runAs work from the fields that named() filled in.
 */
#include "support/LocalAccount.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool giveOne(const QString &path, uid_t uid, gid_t gid)
{
    // lchown changes a link itself, never its target.
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

} // namespace

LocalAccount LocalAccount::ofTests()
{
    return namedIn("OTTAVEL_TEST_USER");
}

LocalAccount LocalAccount::namedIn(const char *variable)
{
    return named(qEnvironmentVariable(variable));
}

LocalAccount LocalAccount::named(const QString &name)
{
    LocalAccount account;
    const passwd *entry = name.isEmpty() ? nullptr : ::getpwnam(name.toLocal8Bit().constData());
    // An empty name, an unknown account or uid 0 all give the empty, invalid account.
    if (!entry || entry->pw_uid == 0)
        return account;
    account.m_name = name;
    account.m_uid = entry->pw_uid;
    account.m_gid = entry->pw_gid;
    account.m_home = QFile::decodeName(entry->pw_dir);
    account.m_shell = QFile::decodeName(entry->pw_shell);
    return account;
}

bool LocalAccount::giveTo(const QString &path) const
{
    if (!isValid() || !giveOne(path, m_uid, m_gid))
        return false;
    // A plain file, or a link to a folder, is done after its own entry; only real folders are
    // walked.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return true;
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    bool given = true;
    while (entries.hasNext())
        given = giveOne(entries.next(), m_uid, m_gid) && given;
    return given;
}

void LocalAccount::runAs(QProcess &process) const
{
    QProcessEnvironment environment = process.processEnvironment();
    // An empty environment means none was set on the process.
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_home);
    environment.insert(u"USER"_s, m_name);
    environment.insert(u"LOGNAME"_s, m_name);
    environment.insert(u"SHELL"_s, m_shell);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_home);
    // Runs in the child between fork and exec, so only system calls: the
    // groups first, while it still may.
    process.setChildProcessModifier([uid = m_uid, gid = m_gid] {
        // setgid must also come before setuid; any failure ends the child with 127, so the program
        // never runs with the caller's ids.
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
}
