/*
 * Both calls return at once and touch no state, so any order of calls is harmless.
 */
#include "platform/AudioSession.h"

namespace AudioSession {

void activateForRecording()
{
}

void deactivate()
{
}

} // namespace AudioSession
