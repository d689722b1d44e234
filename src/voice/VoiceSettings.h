#pragma once

#include "voice/SpeechEngine.h"
#include "voice/VoiceMode.h"
#include "voice/WhisperModel.h"

#include <QLatin1StringView>

// The readings of the three voice settings in the shared user defaults. Each
// holds a raw value as a string; a missing key reads as its default, and a
// stored value that is none of the listed ones reads as the default too.
namespace VoiceSettings {

inline constexpr QLatin1StringView engineKey{"voice.engine"};
inline constexpr QLatin1StringView whisperModelKey{"voice.whisperModel"};
inline constexpr QLatin1StringView modeKey{"voice.mode"};

// Exactly "whisper" gives the Whisper engine; anything else the platform one.
SpeechEngine engine();
// An exact variant id gives its model; anything else base.
WhisperModel whisperModel();
// Exactly "command" gives the command mode; anything else dictation.
VoiceMode mode();

} // namespace VoiceSettings
