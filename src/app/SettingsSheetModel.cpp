/*
 * Reads the settings form's values and writes each change the person makes. The theme and
 * accessory-key properties are computed from the shared settings on every read and re-announced
 * when those keys change there. The renderer, scrollback and font size are copied into fields by
 * loadStoredSettings and updated by their setters, which also store them. The engine and model are
 * copied from the voice controller and written back to it on each pick.
 */
#include "app/SettingsSheetModel.h"

#include "hosts/PickerOption.h"
#include "theme/OttavTheme.h"
#include "design/OttavThemeInstaller.h"
#include "theme/OttavThemePalette.h"
#include "records/TerminalSettings.h"
#include "platform/UserDefaults.h"
#include "voice/VoiceInputController.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Up to this many of the palette's ANSI colours are previewed; a palette with fewer yields fewer
// swatches.
constexpr qsizetype previewColorCount = 8;

// Rebuilt on every read with the system colour scheme of that moment, so the preview follows the
// current light or dark appearance. An id that names no theme gives no palette.
std::optional<OttavThemePalette> previewPalette(const QString &themeID)
{
    const std::optional<OttavTheme> theme = OttavTheme::fromRawValue(themeID);
    if (!theme)
        return std::nullopt;
    return theme->palette(OttavThemeInstaller::systemColorScheme());
}

} // namespace

SettingsSheetModel::SettingsSheetModel(QObject *parent)
    : QObject(parent)
    , m_defaults(UserDefaults::standard())
{
    // Changes to any other stored key are ignored here; the terminal values are re-read only by
    // loadStoredSettings.
    connect(m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OttavTheme::settingsKey())
            Q_EMIT themeChanged();
        else if (key == TerminalSettings::accessoryKeysKey)
            Q_EMIT accessoryKeysChanged();
    });
    // No voice controller exists yet, so the voice choices stay at their defaults (apple, base)
    // until one is set.
    loadStoredSettings();
}

QString SettingsSheetModel::selectedThemeID() const
{
    // With the settings object gone or the key unset, the system theme's id is reported.
    const std::optional<QString> stored = m_defaults ? m_defaults->string(OttavTheme::settingsKey()) : std::nullopt;
    return stored.value_or(OttavTheme(OttavTheme::system).rawValue());
}

QVariantList SettingsSheetModel::themeOptions() const
{
    QVariantList options;
    for (const OttavTheme theme : OttavTheme::allCases())
        options.append(pickerOption(theme.rawValue(), theme.displayName()));
    return options;
}

bool SettingsSheetModel::hasThemePreview() const
{
    return OttavTheme::fromRawValue(selectedThemeID()).has_value();
}

QList<QColor> SettingsSheetModel::previewColors() const
{
    QList<QColor> colours;
    // An id naming no theme leaves the list empty, just as previewIsDark gives false and
    // previewSecondaryText an invalid colour.
    if (const auto palette = previewPalette(selectedThemeID())) {
        for (const OttavThemeColor colour : palette->ansiColors.first(std::min(previewColorCount, palette->ansiColors.size())))
            colours.append(colour.color());
    }
    return colours;
}

bool SettingsSheetModel::previewIsDark() const
{
    const auto palette = previewPalette(selectedThemeID());
    return palette && palette->isDark;
}

QColor SettingsSheetModel::previewSecondaryText() const
{
    const auto palette = previewPalette(selectedThemeID());
    return palette ? palette->secondaryText.color() : QColor();
}

QVariantList SettingsSheetModel::scrollbackOptions() const
{
    QVariantList options;
    // The value stays the plain number and only the title is localized, e.g. 10000 titled "10,000"
    // in an English locale.
    for (const int lines : TerminalSettings::scrollbackOptions)
        options.append(pickerOption(lines, QLocale().toString(lines)));
    return options;
}

QString SettingsSheetModel::fontSizeText() const
{
    return TerminalSettings::fontSizeText(m_fontSize);
}

bool SettingsSheetModel::canResetFontSize() const
{
    // A size within 0.01 of the default, such as one off by 0.005, counts as the default and
    // disables the reset.
    return std::abs(m_fontSize - TerminalSettings::defaultFontSize) >= 0.01;
}

int SettingsSheetModel::accessoryKeyCount() const
{
    const std::optional<QString> stored =
        m_defaults ? m_defaults->string(TerminalSettings::accessoryKeysKey) : std::nullopt;
    // When nothing is stored, or there is no settings object, the default key list is decoded and
    // counted.
    return int(TerminalSettings::decodeAccessoryKeys(stored.value_or(TerminalSettings::defaultAccessoryKeysStorage()))
                   .size());
}

void SettingsSheetModel::loadStoredSettings()
{
    // These are read through TerminalSettings, not m_defaults; one signal follows all three so
    // bindings never see a partly loaded set.
    m_useMetalRenderer = TerminalSettings::useMetalRenderer();
    m_scrollbackLines = TerminalSettings::scrollbackLines();
    m_fontSize = TerminalSettings::fontSize();
    Q_EMIT terminalChanged();
    loadVoiceChoices();
}

void SettingsSheetModel::loadVoiceChoices()
{
    // Shown only: the stored values are not written back, and nothing reloads.
    if (m_voiceController) {
        // A stored model id that names no model falls back to base.
        m_engine = SpeechEngine::fromStoredValue(m_voiceController->storedEngine());
        m_model = WhisperModel::fromRawValue(m_voiceController->storedWhisperModel()).value_or(WhisperModel::base);
    }
    // Emitted even without a controller, and this signal also announces the controller property
    // itself.
    Q_EMIT voiceChanged();
}

void SettingsSheetModel::setVoiceController(VoiceInputController *controller)
{
    if (m_voiceController == controller)
        return;
    // Clearing the controller keeps the last engine and model, but showsModelSection turns false.
    m_voiceController = controller;
    loadVoiceChoices();
}

QString SettingsSheetModel::selectedEngine() const
{
    return m_engine.rawValue();
}

QString SettingsSheetModel::selectedModel() const
{
    return m_model.rawValue();
}

QVariantList SettingsSheetModel::engineOptions() const
{
    QVariantList options;
    for (const SpeechEngine engine : SpeechEngine::allCases())
        options.append(pickerOption(engine.rawValue(), engine.displayName()));
    return options;
}

QVariantList SettingsSheetModel::modelOptions() const
{
    QVariantList options;
    for (const WhisperModel model : WhisperModel::allCases())
        options.append(pickerOption(model.rawValue(), model.displayName()));
    return options;
}

QString SettingsSheetModel::engineFooter() const
{
    // Every engine other than Whisper gets the on-device PocketSphinx text.
    if (m_engine == SpeechEngine::whisper)
        return u"Uses an on-device Whisper model via whisper.cpp. Fully offline and better with technical terms. "
               u"The model downloads once on first use."_s;
    return u"Uses PocketSphinx speech recognition, which runs on this device. No download."_s;
}

bool SettingsSheetModel::showsModelSection() const
{
    return m_voiceController && m_engine == SpeechEngine::whisper;
}

QString SettingsSheetModel::whisperModelNote(WhisperModel model)
{
    switch (model.value()) {
    case WhisperModel::tiny:
        return u"Smallest and fastest, lowest accuracy. Good for quick testing."_s;
    case WhisperModel::base:
        return u"Balanced accuracy and speed for short commands."_s;
    case WhisperModel::small:
        return u"Best accuracy among the light models; larger download, slower."_s;
    case WhisperModel::medium:
        return u"Higher accuracy, but a large download, more memory, and noticeably slower on a phone."_s;
    case WhisperModel::turbo:
        return u"Near-large accuracy at roughly small-model speed. The best quality option that's still practical "
               u"on modern phones and desktops."_s;
    case WhisperModel::largeV3:
        return u"Highest accuracy, but a ~3 GB download, high memory use, and slow on a phone. Best on fast "
               u"desktops; may be too heavy for older phones."_s;
    }
    // Reached only for a value outside the listed cases, giving an empty note.
    return {};
}

QString SettingsSheetModel::modelFooter() const
{
    return whisperModelNote(m_model) + u" The model downloads automatically the first time you record with Whisper."_s;
}

bool SettingsSheetModel::showsLargeModelWarning() const
{
    // Requires showsModelSection, so no warning shows without a controller or under the other
    // engine.
    return showsModelSection() && (m_model == WhisperModel::medium || m_model == WhisperModel::largeV3);
}

void SettingsSheetModel::pickEngine(const QString &engine)
{
    // Without a controller nothing is stored or shown as picked.
    if (!m_voiceController)
        return;
    m_engine = SpeechEngine::fromStoredValue(engine);
    // The mapped engine's raw value is stored, not the text passed in; it is stored before the
    // reload so the rebuilt transcriber reads the new engine.
    m_voiceController->setStoredEngine(m_engine.rawValue());
    m_voiceController->reloadTranscriber();
    Q_EMIT voiceChanged();
}

void SettingsSheetModel::pickModel(const QString &model)
{
    const std::optional<WhisperModel> picked = WhisperModel::fromRawValue(model);
    // An unknown model id, or no controller, changes nothing and emits no signal.
    if (!m_voiceController || !picked)
        return;
    m_model = *picked;
    m_voiceController->setWhisperModel(m_model);
    Q_EMIT voiceChanged();
}

void SettingsSheetModel::selectTheme(const QString &themeID)
{
    // The picker updates through themeChanged, emitted by the settings' valueChanged handler, not
    // here.
    if (m_defaults)
        m_defaults->set(OttavTheme::settingsKey(), themeID);
}

void SettingsSheetModel::setRendererEnabled(bool enabled)
{
    m_useMetalRenderer = enabled;
    TerminalSettings::setUseMetalRenderer(enabled);
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::pickScrollbackLines(int lines)
{
    // The raw choice is handed to the store and the shown value is validated the same way, so an
    // unknown length shows as the default it is stored as.
    TerminalSettings::setScrollbackLines(lines);
    m_scrollbackLines = TerminalSettings::validatedScrollbackLines(lines);
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::stepFontSize(double points)
{
    // Limited before storing, so stepping to 25 stores and shows 24.
    m_fontSize = TerminalSettings::limitedFontSize(points);
    TerminalSettings::setFontSize(m_fontSize);
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::resetFontSize()
{
    // Goes through stepFontSize so the reset is stored and announced like any step.
    stepFontSize(TerminalSettings::defaultFontSize);
}
