#include "support/HostileSFTPPeer.h"

#include <QFile>

using namespace Qt::StringLiterals;

bool HostileSFTPPeer::start()
{
    // The account runs a copy in its own folder: the build may lie where
    // only root can reach it (a checkout in a folder of mode 0700).
    const QString server = m_notes.filePath(u"hostile-sftp-server"_s);
    sshd.setSftpSubsystem(server + u' ' + m_notes.filePath(u"held"_s)
                          + (m_service == Service::SilentAfterInit ? u" silent"_s : QString()));
    return m_notes.isValid() && QFile::copy(QStringLiteral(OTTAVEL_HOSTILE_SFTP_SERVER), server)
        && BenchPeer::start() && sshd.account().giveTo(m_notes.path());
}

int HostileSFTPPeer::heldRequests() const
{
    QFile held(m_notes.filePath(u"held"_s));
    return held.open(QIODevice::ReadOnly) ? int(held.readAll().count('\n')) : 0;
}
