#pragma once

#include <QLoggingCategory>

// The SSH subsystem's log ("ottavel.ssh"): quiet below warnings unless
// QT_LOGGING_RULES enables it, e.g. "ottavel.ssh.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcSsh)
