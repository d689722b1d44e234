#pragma once

#include <chrono>
#include <cstddef>

class PulseAudioServer;

// The voice tests' sound server, started before any test so that Qt
// Multimedia finds it; null when it could not start (the tests then fail
// with its reason).
PulseAudioServer *voiceSoundServer();
// Why the sound server is missing.
const char *voiceSoundServerFailure();

// pocketsphinx-testdata's recording of a real voice saying "go forward ten
// meters": raw 16 kHz mono signed 16-bit.
inline constexpr const char *goForwardRecording = "/usr/share/pocketsphinx/test/data/goforward.raw";
// The samples a recording of all of it holds at least: everything played
// (about 2.9 s at 16 kHz), less the last few milliseconds that the sound
// server may still hold when the recording stops.
size_t goForwardSamplesCaptured();

// How long a stop waits for pocketsphinx's final result in the tests. The
// recogniser falls behind real time on a loaded machine and under the
// sanitizers, where the app's own bound would cut the last words off; this
// is a ceiling only, since a final result that comes sooner ends the wait.
inline constexpr std::chrono::seconds finalResultCeiling{60};
