#pragma once

#include "support/SshdFixture.h"

#include <QStringList>
#include <QTemporaryDir>

// The tests' sshd as many servers are set up: passwords go through PAM, and
// only through keyboard-interactive (UsePAM yes, PasswordAuthentication no,
// KbdInteractiveAuthentication yes); keys log in as with SshdFixture. Its
// PAM service ("sshd", the name sshd asks PAM for) is a file of its own,
// mounted over /etc/pam.d/sshd only in sshd's private mount namespace (see
// setPrivateMounts): pam_unix checks the password and the account, and
// nothing else runs, so the machine's own PAM configuration is neither used
// nor changed.
class PamPasswordSshd : public SshdFixture
{
public:
    // `accountStack`: the service's "account" lines, in place of pam_unix's
    // check (pam_deny.so refuses every account without a word).
    explicit PamPasswordSshd(const QStringList &extraConfig = {},
                             const QByteArray &accountStack = "account required pam_unix.so\n");

    // As SshdFixture's, failing also when the PAM service was not written.
    bool start();

private:
    QTemporaryDir m_pamFolder;
    bool m_pamWritten = false;
};
