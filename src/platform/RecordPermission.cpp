/*
 * Grants microphone permission at once: the coroutine completes with true without asking anyone.
 */
#include "platform/RecordPermission.h"

namespace RecordPermission {

QCoro::Task<bool> request()
{
    co_return true;
}

} // namespace RecordPermission
