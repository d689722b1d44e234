#pragma once

#include "records/HostTerminalProfile.h"
#include "accessorykeys/TerminalAccessoryKeySelection.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The host editor's "Terminal Profile" section: a host's overrides of the
// global theme, font size, scrollback length and accessory keys, filled from
// the host when the editor loads and turned back into a profile on save. The
// switches only decide what the profile carries: a value behind a switch
// that is off is kept, and comes back when it is switched on again.
class HostTerminalProfileForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The host editor owns its terminal profile form.")

    /// Raw value of the overriding theme; empty follows the global theme.
    Q_PROPERTY(QString terminalProfileThemeID READ terminalProfileThemeID WRITE setTerminalProfileThemeID NOTIFY profileChanged)
    Q_PROPERTY(bool useCustomTerminalFontSize READ useCustomTerminalFontSize WRITE setUseCustomTerminalFontSize NOTIFY profileChanged)
    /// Points; every value written is limited to 10...24.
    Q_PROPERTY(double terminalProfileFontSize READ terminalProfileFontSize WRITE setTerminalProfileFontSize NOTIFY profileChanged)
    /// The font size as the stepper's label shows it ("12 pt").
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY profileChanged)
    /// Lines; 0 follows the global setting.
    Q_PROPERTY(qint64 terminalProfileScrollbackLines READ terminalProfileScrollbackLines WRITE setTerminalProfileScrollbackLines NOTIFY profileChanged)
    Q_PROPERTY(bool useCustomTerminalAccessoryKeys READ useCustomTerminalAccessoryKeys WRITE setUseCustomTerminalAccessoryKeys NOTIFY profileChanged)
    /// The host's own keys, by raw value, in catalogue order.
    Q_PROPERTY(QStringList terminalProfileAccessoryKeys READ terminalProfileAccessoryKeys NOTIFY profileChanged)
    Q_PROPERTY(int accessoryKeyCount READ accessoryKeyCount NOTIFY profileChanged)
    /// The chosen keys are exactly the global keys as now set (order and
    /// repeats aside).
    Q_PROPERTY(bool matchesGlobalAccessoryKeys READ matchesGlobalAccessoryKeys NOTIFY profileChanged)
    /// The theme picker's rows: {value, title}, "Use Global Setting" first.
    Q_PROPERTY(QVariantList themeOptions READ themeOptions CONSTANT)
    /// The scrollback picker's rows: {value, title}, "Use Global Setting"
    /// (0) first.
    Q_PROPERTY(QVariantList scrollbackOptions READ scrollbackOptions CONSTANT)

public:
    explicit HostTerminalProfileForm(QObject *parent = nullptr);

    QString terminalProfileThemeID() const { return m_themeID; }
    void setTerminalProfileThemeID(const QString &themeID);
    bool useCustomTerminalFontSize() const { return m_useCustomFontSize; }
    void setUseCustomTerminalFontSize(bool use);
    double terminalProfileFontSize() const { return m_fontSize; }
    void setTerminalProfileFontSize(double points);
    QString fontSizeText() const;
    qint64 terminalProfileScrollbackLines() const { return m_scrollbackLines; }
    void setTerminalProfileScrollbackLines(qint64 lines);
    bool useCustomTerminalAccessoryKeys() const { return m_useCustomAccessoryKeys; }
    void setUseCustomTerminalAccessoryKeys(bool use);
    QStringList terminalProfileAccessoryKeys() const;
    int accessoryKeyCount() const { return m_accessoryKeys.count(); }
    bool matchesGlobalAccessoryKeys() const;
    QVariantList themeOptions() const;
    QVariantList scrollbackOptions() const;

    // Starts a new host from the global font size and keys.
    void loadForNewHost();
    // Fills the fields from a host's profile; what it leaves out starts
    // from the global setting, with its switch off.
    void load(const std::optional<HostTerminalProfile> &profile);
    // The overrides switched on, limited to the allowed values; none when
    // nothing is overridden.
    std::optional<HostTerminalProfile> makeTerminalProfile() const;
    // The host's own keys in catalogue order; none while the switch is off.
    // An empty selection is an empty list: a bar without keys.
    std::optional<QList<TerminalAccessoryKey>> profileAccessoryKeyList() const;

    // Switches one key (by raw value) on or off; unknown names are ignored.
    Q_INVOKABLE void setAccessoryKeySelected(const QString &rawValue, bool selected);
    // Replaces the selection with the global keys as they are now.
    Q_INVOKABLE void matchCurrentGlobalKeys();

Q_SIGNALS:
    void profileChanged();

private:
    void setAccessoryKeys(const TerminalAccessoryKeySelection &keys);

    QString m_themeID;
    bool m_useCustomFontSize = false;
    double m_fontSize;
    qint64 m_scrollbackLines = 0;
    bool m_useCustomAccessoryKeys = false;
    TerminalAccessoryKeySelection m_accessoryKeys;
};
