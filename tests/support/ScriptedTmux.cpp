#include "support/ScriptedTmux.h"

#include "support/TestFiles.h"

#include <QFile>

using namespace Qt::StringLiterals;

ScriptedTmux::ScriptedTmux(const LocalAccount &account)
    : m_dir(account)
{
}

bool ScriptedTmux::setBody(const QByteArray &shellText)
{
    const QString path = m_dir.filePath(u"tmux"_s);
    return writeLocalFile(path, "#!/bin/sh\n" + shellText + '\n')
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                           | QFile::ExeOther);
}

QStringList ScriptedTmux::sshdConfig() const
{
    // With a POSIX shell as SHELL, tmux is looked for without a login shell,
    // whose profile would set the command path anew.
    return {u"SetEnv SHELL=/bin/sh PATH=%1:/usr/bin:/bin"_s.arg(m_dir.path())};
}
