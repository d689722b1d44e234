/*
 * Holds the editable overrides of one host's terminal profile for the editor sheet. load or
 * loadForNewHost fills the fields, the QML setters change them, and makeTerminalProfile turns them
 * back into a normalized profile on save. Each real change emits the single profileChanged signal,
 * which every property notifies on. A change to the global accessory keys elsewhere also emits it,
 * so the match-global check is read again while the sheet is open.
 */
#include "hosts/HostTerminalProfileForm.h"

#include "hosts/PickerOption.h"
#include "records/TerminalSettings.h"
#include "platform/UserDefaults.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

TerminalAccessoryKeySelection globalAccessoryKeys()
{
    // Read fresh from the settings on each call, so comparisons and resets use the global keys as
    // they stand now, not as they stood when the form was made.
    return TerminalAccessoryKeySelection(TerminalSettings::loadAccessoryKeys());
}

const QString useGlobalSettingTitle = u"Use Global Setting"_s;

} // namespace

HostTerminalProfileForm::HostTerminalProfileForm(QObject *parent)
    : QObject(parent)
    , m_fontSize(TerminalSettings::defaultFontSize)
    , m_accessoryKeys(globalAccessoryKeys())
{
    // The "Match Current Global Keys" check follows the setting while the
    // editor is open.
    connect(UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == TerminalSettings::accessoryKeysKey)
            Q_EMIT profileChanged();
    });
}

void HostTerminalProfileForm::setTerminalProfileThemeID(const QString &themeID)
{
    // Setters emit only on a real change; because every property shares one signal, redundant
    // emits would make every binding in the section reevaluate.
    if (m_themeID == themeID)
        return;
    m_themeID = themeID;
    Q_EMIT profileChanged();
}

void HostTerminalProfileForm::setUseCustomTerminalFontSize(bool use)
{
    if (m_useCustomFontSize == use)
        return;
    m_useCustomFontSize = use;
    Q_EMIT profileChanged();
}

void HostTerminalProfileForm::setTerminalProfileFontSize(double points)
{
    // The value is limited before it is compared: writing 30 when 24 is already stored changes
    // nothing and emits nothing.
    const double limited = TerminalSettings::limitedFontSize(points);
    if (m_fontSize == limited)
        return;
    m_fontSize = limited;
    Q_EMIT profileChanged();
}

QString HostTerminalProfileForm::fontSizeText() const
{
    return TerminalSettings::fontSizeText(m_fontSize);
}

void HostTerminalProfileForm::setTerminalProfileScrollbackLines(qint64 lines)
{
    if (m_scrollbackLines == lines)
        return;
    m_scrollbackLines = lines;
    Q_EMIT profileChanged();
}

void HostTerminalProfileForm::setUseCustomTerminalAccessoryKeys(bool use)
{
    if (m_useCustomAccessoryKeys == use)
        return;
    m_useCustomAccessoryKeys = use;
    Q_EMIT profileChanged();
}

QStringList HostTerminalProfileForm::terminalProfileAccessoryKeys() const
{
    return m_accessoryKeys.rawValues();
}

bool HostTerminalProfileForm::matchesGlobalAccessoryKeys() const
{
    return m_accessoryKeys == globalAccessoryKeys();
}

QVariantList HostTerminalProfileForm::themeOptions() const
{
    // The empty id comes first and stands for the global theme, matching the meaning of an empty
    // terminalProfileThemeID.
    QVariantList options{pickerOption(QString(), useGlobalSettingTitle)};
    for (const OttavTheme theme : OttavTheme::allCases())
        options.append(pickerOption(theme.rawValue(), theme.displayName()));
    return options;
}

QVariantList HostTerminalProfileForm::scrollbackOptions() const
{
    // 0 is the "Use Global Setting" value, matching the scrollback field's meaning of 0. Each
    // other option is labelled with the locale's number format, so 10000 may read "10,000 lines".
    QVariantList options{pickerOption(qint64(0), useGlobalSettingTitle)};
    for (const int lines : TerminalSettings::scrollbackOptions)
        options.append(pickerOption(qint64(lines), QLocale().toString(lines) + u" lines"_s));
    return options;
}

void HostTerminalProfileForm::loadForNewHost()
{
    // Font size and keys start at the global values, so turning a switch on starts from what the
    // host would use anyway. Theme, scrollback and the switches keep their current values.
    m_fontSize = TerminalSettings::fontSize();
    m_accessoryKeys = globalAccessoryKeys();
    Q_EMIT profileChanged();
}

void HostTerminalProfileForm::load(const std::optional<HostTerminalProfile> &profile)
{
    // A missing profile acts as one that overrides nothing, so every switch goes off and every
    // value falls back to the global setting.
    const HostTerminalProfile overrides = profile.value_or(HostTerminalProfile());
    m_themeID = overrides.theme ? overrides.theme->rawValue() : QString();
    m_useCustomFontSize = overrides.fontSize.has_value();
    m_fontSize = overrides.fontSize.value_or(TerminalSettings::fontSize());
    m_scrollbackLines = overrides.scrollbackLines.value_or(0);
    m_useCustomAccessoryKeys = overrides.accessoryKeys.has_value();
    // With the keys switch off, the selection still starts from the global keys, so switching it
    // on shows the current bar as the starting point.
    m_accessoryKeys = overrides.accessoryKeys ? TerminalAccessoryKeySelection(*overrides.accessoryKeys)
                                              : globalAccessoryKeys();
    Q_EMIT profileChanged();
}

std::optional<HostTerminalProfile> HostTerminalProfileForm::makeTerminalProfile() const
{
    HostTerminalProfile profile;
    // The theme is whatever fromRawValue makes of the stored id. The font size and keys are added
    // only when their switches are on, and a scrollback of 0 adds nothing.
    profile.theme = OttavTheme::fromRawValue(m_themeID);
    if (m_useCustomFontSize)
        profile.fontSize = m_fontSize;
    if (m_scrollbackLines != 0)
        profile.scrollbackLines = m_scrollbackLines;
    profile.accessoryKeys = profileAccessoryKeyList();
    // Limits the font size and scrollback length, and drops a profile that
    // overrides nothing.
    return HostTerminalProfile::normalized(profile);
}

std::optional<QList<TerminalAccessoryKey>> HostTerminalProfileForm::profileAccessoryKeyList() const
{
    if (!m_useCustomAccessoryKeys)
        return std::nullopt;
    // An empty selection returns an empty list, not nullopt: an empty list overrides the bar with
    // no keys.
    return m_accessoryKeys.inCatalogueOrder();
}

void HostTerminalProfileForm::setAccessoryKeySelected(const QString &rawValue, bool selected)
{
    // A copy is edited so that an unknown or unchanged key leaves the stored selection and its
    // signal untouched.
    TerminalAccessoryKeySelection keys = m_accessoryKeys;
    if (keys.setSelected(rawValue, selected))
        setAccessoryKeys(keys);
}

void HostTerminalProfileForm::matchCurrentGlobalKeys()
{
    setAccessoryKeys(globalAccessoryKeys());
}

void HostTerminalProfileForm::setAccessoryKeys(const TerminalAccessoryKeySelection &keys)
{
    if (m_accessoryKeys == keys)
        return;
    m_accessoryKeys = keys;
    Q_EMIT profileChanged();
}
