/*
 * Tries both settings in turn and reports true only when both calls returned 0.
 */
#include "platform/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace CoreDumps {

bool disable()
{
    const rlimit none{0, 0};
    // Kept rather than returned early, so prctl still runs after a failed setrlimit.
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
}

} // namespace CoreDumps
