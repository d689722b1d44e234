#include "support/OneChannelSshd.h"

using namespace Qt::StringLiterals;

void OneChannelSshd::start()
{
    s_sshd = new SshdFixture({u"MaxSessions 1"_s});
    s_running = s_sshd->start();
}

void OneChannelSshd::stop()
{
    delete s_sshd;
    s_sshd = nullptr;
    s_running = false;
}

QString OneChannelSshd::errorString()
{
    return u"no sshd with one channel: "_s + (s_sshd ? s_sshd->errorString() : u"not started"_s);
}
