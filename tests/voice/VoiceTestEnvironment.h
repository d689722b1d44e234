#pragma once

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
