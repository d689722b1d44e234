/*
 * Defines the SSH log category, showing warnings and above by default.
 */
#include "ssh/SSHLog.h"

Q_LOGGING_CATEGORY(lcSsh, "ottavel.ssh", QtWarningMsg)
