#include "app/SettingsSheetModel.h"

#include "hosts/PickerOption.h"
#include "model/OttavTheme.h"
#include "model/OttavThemeInstaller.h"
#include "model/OttavThemePalette.h"
#include "model/TerminalSettings.h"
#include "platform/UserDefaults.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype previewColorCount = 8;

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
    connect(m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OttavTheme::settingsKey())
            Q_EMIT themeChanged();
        else if (key == TerminalSettings::accessoryKeysKey)
            Q_EMIT accessoryKeysChanged();
    });
    loadStoredSettings();
}

QString SettingsSheetModel::selectedThemeID() const
{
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
    return std::abs(m_fontSize - TerminalSettings::defaultFontSize) >= 0.01;
}

int SettingsSheetModel::accessoryKeyCount() const
{
    const std::optional<QString> stored =
        m_defaults ? m_defaults->string(TerminalSettings::accessoryKeysKey) : std::nullopt;
    return int(TerminalSettings::decodeAccessoryKeys(stored.value_or(TerminalSettings::defaultAccessoryKeysStorage()))
                   .size());
}

void SettingsSheetModel::loadStoredSettings()
{
    m_useMetalRenderer = TerminalSettings::useMetalRenderer();
    m_scrollbackLines = TerminalSettings::scrollbackLines();
    m_fontSize = TerminalSettings::fontSize();
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::selectTheme(const QString &themeID)
{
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
    TerminalSettings::setScrollbackLines(lines);
    m_scrollbackLines = TerminalSettings::validatedScrollbackLines(lines);
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::stepFontSize(double points)
{
    m_fontSize = TerminalSettings::limitedFontSize(points);
    TerminalSettings::setFontSize(m_fontSize);
    Q_EMIT terminalChanged();
}

void SettingsSheetModel::resetFontSize()
{
    stepFontSize(TerminalSettings::defaultFontSize);
}
