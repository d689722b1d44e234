#include "support/PamPasswordSshd.h"

#include <QFile>

using namespace Qt::StringLiterals;

PamPasswordSshd::PamPasswordSshd(const QStringList &extraConfig, const QByteArray &accountStack)
    : SshdFixture(QStringList{u"UsePAM yes"_s, u"PasswordAuthentication no"_s, u"KbdInteractiveAuthentication yes"_s}
                  + extraConfig)
{
    const QString service = m_pamFolder.filePath(u"sshd"_s);
    QFile file(service);
    m_pamWritten = m_pamFolder.isValid() && file.open(QIODevice::WriteOnly)
        && file.write("auth required pam_unix.so\n" + accountStack
                      + "session required pam_permit.so\n"
                        "password required pam_deny.so\n")
            > 0;
    file.close();
    setPrivateMounts({{service, u"/etc/pam.d/sshd"_s}});
}

bool PamPasswordSshd::start()
{
    return m_pamWritten && SshdFixture::start();
}
