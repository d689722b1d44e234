#pragma once

#include "support/AccountFolder.h"

#include <QByteArray>
#include <QStringList>

// A tmux of the test's own for a test sshd: a shell script that the
// account's commands find first on their command path, standing in for a
// server whose tmux misbehaves (lists what it likes, floods, hangs). Start
// the SshdFixture with sshdConfig(); the script may be rewritten between
// commands. Terminals are not affected: their login shell sets its own path.
class ScriptedTmux
{
public:
    explicit ScriptedTmux(const LocalAccount &account = LocalAccount::ofTests());

    // Makes `shellText` the script's body; false when it could not be
    // written.
    bool setBody(const QByteArray &shellText);
    // The sshd_config lines that put the script first on the command path
    // of the account's commands, run through /bin/sh.
    QStringList sshdConfig() const;
    // A file beside the script, where its body may keep what it did.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    AccountFolder m_dir;
};
