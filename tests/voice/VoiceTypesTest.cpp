/*
 * Checks how three voice settings are read back from stored values, that the voice enumerations
 * keep their case order, ids and labels, how ModelLoadState compares, and what text each
 * SpeechError gives. Each settings test passes expectSettingReadings the setting's key, rows
 * pairing a stored value with the reading expected, and the VoiceSettings reader under test. A
 * default StoredSetting() row gives the reading with nothing usable stored. The other rows are
 * strings and JSON values of other types.
 */
#include "voice/ModelLoadState.h"
#include "voice/SpeechEngine.h"
#include "voice/SpeechError.h"
#include "voice/VoiceMode.h"
#include "voice/VoiceSettings.h"
#include "voice/WhisperModel.h"

#include "support/SettingsReadings.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;


// Matching is exact and case-sensitive: "Whisper", the empty string and a JSON number all fall
// back to apple, so only the string "whisper" selects the whisper engine.
TEST(VoiceSettings, EngineReadsWhisperOnlyFromTheExactId)
{
    expectSettingReadings<SpeechEngine>(VoiceSettings::engineKey, {
                                                               {StoredSetting(), SpeechEngine::apple},
                                                               {u"whisper"_s, SpeechEngine::whisper},
                                                               {u"Whisper"_s, SpeechEngine::apple},
                                                               {u"apple"_s, SpeechEngine::apple},
                                                               {u""_s, SpeechEngine::apple},
                                                               {QJsonValue(1), SpeechEngine::apple},
                                                           },
                                 VoiceSettings::engine);
}

// Only the exact ids map to a model, and the turbo case's id is the long
// "large-v3-v20240930_turbo" string. Near names such as "large" or "turbo", a capitalised "Small",
// an empty string and a boolean all fall back to base.
TEST(VoiceSettings, WhisperModelReadsExactVariantIdsElseBase)
{
    expectSettingReadings<WhisperModel>(VoiceSettings::whisperModelKey,
                                 {
                                     {StoredSetting(), WhisperModel::base},
                                     {u"tiny"_s, WhisperModel::tiny},
                                     {u"small"_s, WhisperModel::small},
                                     {u"medium"_s, WhisperModel::medium},
                                     {u"large-v3"_s, WhisperModel::largeV3},
                                     {u"large-v3-v20240930_turbo"_s, WhisperModel::turbo},
                                     {u"Small"_s, WhisperModel::base},
                                     {u"large"_s, WhisperModel::base},
                                     {u"turbo"_s, WhisperModel::base},
                                     {u""_s, WhisperModel::base},
                                     {QJsonValue(true), WhisperModel::base},
                                 },
                                 VoiceSettings::whisperModel);
}

// Same rule as the engine: only the exact lower-case "command" gives command, and every other row
// reads as dictate.
TEST(VoiceSettings, ModeReadsCommandOnlyFromTheExactId)
{
    expectSettingReadings<VoiceMode>(VoiceSettings::modeKey, {
                                                          {StoredSetting(), VoiceMode::dictate},
                                                          {u"command"_s, VoiceMode::command},
                                                          {u"Command"_s, VoiceMode::dictate},
                                                          {u"dictate"_s, VoiceMode::dictate},
                                                      },
                              VoiceSettings::mode);
}

// Pins the order of allCases() for each type. Reordering the cases, for example moving largeV3
// before turbo, changes these lists and fails the test.
TEST(VoiceTypes, CasesKeepTheirOrderIdsAndLabels)
{
    QStringList engines;
    // Each case becomes "id=displayName", so a changed id or label shows up in one string.
    for (SpeechEngine engine : SpeechEngine::allCases())
        engines << engine.id() + u'=' + engine.displayName();
    EXPECT_EQ(engines, (QStringList{u"apple=PocketSphinx"_s, u"whisper=Whisper (on-device)"_s}));

    QStringList models;
    for (WhisperModel model : WhisperModel::allCases())
        models << model.id() + u'=' + model.displayName();
    EXPECT_EQ(models, (QStringList{
                          u"tiny=Tiny (~75 MB)"_s,
                          u"base=Base (~145 MB)"_s,
                          u"small=Small (~470 MB)"_s,
                          u"medium=Medium (~1.5 GB)"_s,
                          u"large-v3-v20240930_turbo=Large v3 Turbo (~1 GB)"_s,
                          u"large-v3=Large v3 (~3 GB)"_s,
                      }));

    QStringList modes;
    for (VoiceMode mode : VoiceMode::allCases())
        modes << mode.id();
    EXPECT_EQ(modes, (QStringList{u"dictate"_s, u"command"_s}));
}

// Equality compares the case and its payload. downloading() with no fraction differs from
// downloading(0.5), and failed texts compare by content. failed with an empty text still differs
// from idle, so an empty payload does not make two cases equal.
TEST(ModelLoadState, EqualByCaseAndPayload)
{
    using S = ModelLoadState;
    struct Row
    {
        S a;
        S b;
        bool equal;
    };
    const QList<Row> rows{
        {S::downloading(), S::downloading(0.5), false},
        {S::downloading(0.5), S::downloading(0.5), true},
        {S::downloading(0.25), S::downloading(0.5), false},
        // A fraction of 0 or less is no fraction; above 1 is kept.
        {S::downloading(0), S::downloading(), true},
        {S::downloading(-1), S::downloading(), true},
        {S::downloading(1.5), S::downloading(1.5), true},
        {S::idle(), S::preparing(), false},
        {S::idle(), S::ready(), false},
        {S::preparing(), S::ready(), false},
        {S::ready(), S::ready(), true},
        {S::failed(u"a"_s), S::failed(u"a"_s), true},
        {S::failed(u"a"_s), S::failed(u"b"_s), false},
        {S::failed(u""_s), S::idle(), false},
    };
    // The row index is streamed into the failure message so that a failing pair can be found in
    // the table.
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].a == rows[i].b, rows[i].equal) << "row " << i;
    // fraction() returns 1.5 as given, with no clamping to 1. It returns nullopt for 0, which is
    // why downloading(0) equals downloading() in the table.
    EXPECT_EQ(S::downloading(1.5).fraction(), 1.5);
    EXPECT_EQ(S::downloading(0).fraction(), std::nullopt);
}

// Each case puts its own lead text before the detail. recognitionFailed with an empty detail still
// ends in ": " with nothing after it, and notAuthorized takes no detail at all.
TEST(SpeechError, DescriptionsPerCase)
{
    struct Row
    {
        SpeechError error;
        QString description;
    };
    const QList<Row> rows{
        {SpeechError::unavailable(SpeechError::recognizerUnavailableDetail()),
         u"Voice input is unavailable: The speech recognizer is not available right now."_s},
        {SpeechError::recognitionFailed(u""_s), u"Voice recognition failed: "_s},
        {SpeechError::recognitionFailed(u"No audio input device is available."_s),
         u"Voice recognition failed: No audio input device is available."_s},
        {SpeechError::notAuthorized(),
         u"Microphone or speech-recognition permission was denied. Enable it in Settings to use voice input."_s},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.error.errorDescription(), row.description);
        // what() must carry the same text as UTF-8 bytes; decoding it back has to give the
        // description exactly.
        EXPECT_EQ(QString::fromUtf8(row.error.what()), row.description);
    }
}
