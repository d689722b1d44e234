/*
 * Reads each voice setting from the shared user defaults as text, where a missing key gives an
 * empty string, and lets each type's parser choose the default.
 */
#include "voice/VoiceSettings.h"

#include "platform/UserDefaults.h"

namespace VoiceSettings {

namespace {

QString storedText(QLatin1StringView key)
{
    return UserDefaults::standard()->string(key).value_or(QString());
}

} // namespace

SpeechEngine engine()
{
    return SpeechEngine::fromStoredValue(storedText(engineKey));
}

WhisperModel whisperModel()
{
    return WhisperModel::fromRawValue(storedText(whisperModelKey)).value_or(WhisperModel::base);
}

VoiceMode mode()
{
    return VoiceMode::fromStoredValue(storedText(modeKey));
}

} // namespace VoiceSettings
