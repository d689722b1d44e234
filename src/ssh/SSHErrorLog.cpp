#include "ssh/SSHErrorLog.h"

#include <QByteArrayView>
#include <QString>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace {

// A session fails with at most a handful of errors; a bound keeps a library
// that logs in a loop from growing this.
constexpr qsizetype maxErrors = 16;

} // namespace

SSHErrorLog::SSHErrorLog()
    : m_previousLevel(ssh_get_log_level())
    , m_previousUserdata(ssh_get_log_userdata())
    , m_previousCallback(ssh_get_log_callback())
{
    ssh_set_log_callback(&SSHErrorLog::record);
    ssh_set_log_userdata(this);
    ssh_set_log_level(SSH_LOG_WARN);
}

SSHErrorLog::~SSHErrorLog()
{
    ssh_set_log_level(m_previousLevel);
    ssh_set_log_userdata(m_previousUserdata);
    // libssh takes no null callback: where there was none, ours stays, and
    // does nothing without a log to write to.
    if (m_previousCallback)
        ssh_set_log_callback(m_previousCallback);
}

void SSHErrorLog::record(int priority, const char *function, const char *text, void *userdata)
{
    auto *log = static_cast<SSHErrorLog *>(userdata);
    if (!log || priority > SSH_LOG_WARN || !text || log->m_errors.size() >= maxErrors)
        return;
    // libssh writes "function: text" for a callback.
    QByteArrayView line(text);
    if (function) {
        const QByteArrayView prefix(function);
        if (line.startsWith(prefix) && line.sliced(prefix.size()).startsWith(": "))
            line = line.sliced(prefix.size() + 2);
    }
    log->m_errors.append(QString::fromUtf8(line));
}
