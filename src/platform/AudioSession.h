#pragma once

// The app's claim on the sound system around a recording. A desktop shares
// its sound server without one, so both steps do nothing here; the engines
// still mark where a recording takes and gives back the microphone.
namespace AudioSession {

void activateForRecording();
void deactivate();

} // namespace AudioSession
