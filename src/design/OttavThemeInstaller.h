#pragma once

#include "theme/OttavTheme.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQmlIntegration/qqmlintegration.h>

class OttavThemePaletteKey;
class OttavWindowOverlay;
class UserDefaults;

// Placed once at the root of the window: resolves the app-wide theme
// ("appearance.ideTheme") for the system's light or dark appearance and puts
// the palette into its engine's OttavThemePaletteKey, following changes of
// the setting and of the system palette live. It also gives the standard
// controls their colours: the window's palette, and that of every popup
// (sheet, menu, alert, dialog, a list of a picker) when it opens and again on
// every change. Qt Quick does not carry a window's palette into popups and
// what they hold: a popup opened after a change kept the colours it was
// made with, and items inside an open one never followed.
class OttavThemeInstaller : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Raw value of the theme in force ("system" when the setting is missing
    // or names no theme).
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    // Whether the system's own appearance is dark; only the "system" theme
    // follows it.
    Q_PROPERTY(bool isSystemDark READ isSystemDark NOTIFY isSystemDarkChanged)

public:
    explicit OttavThemeInstaller(QObject *parent = nullptr);

    QString theme() const { return m_theme.rawValue(); }
    bool isSystemDark() const { return m_systemScheme == OttavTheme::ColorScheme::dark; }

    // Qt has no colour-scheme query here: a system palette whose window is
    // darker than mid-grey is a dark appearance.
    static OttavTheme::ColorScheme systemColorScheme();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void themeChanged();
    void isSystemDarkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Re-reads the setting and the system appearance; installs the palette
    // again when either changed.
    void refresh();
    void install();
    // The controls' colours for the window and each popup open in it.
    void paintControls();
    void paintPopups();

    QPointer<OttavWindowOverlay> m_overlay;

    QPointer<UserDefaults> m_defaults;
    QPointer<OttavThemePaletteKey> m_key;
    OttavTheme m_theme = OttavTheme::system;
    OttavTheme::ColorScheme m_systemScheme = OttavTheme::ColorScheme::dark;
};
