#include "support/HostileSFTPPeer.h"

#include <QFile>

using namespace Qt::StringLiterals;

bool HostileSFTPPeer::start()
{
    sshd.setSftpSubsystem(QStringLiteral(OTTAVEL_HOSTILE_SFTP_SERVER) + u' ' + m_notes.filePath(u"held"_s));
    return m_notes.isValid() && BenchPeer::start() && sshd.account().giveTo(m_notes.path());
}

int HostileSFTPPeer::heldRequests() const
{
    QFile held(m_notes.filePath(u"held"_s));
    return held.open(QIODevice::ReadOnly) ? int(held.readAll().count('\n')) : 0;
}
