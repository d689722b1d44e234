/*
 * Keeps the palette installed for the QML engine in step with the saved theme and the system's
 * light or dark scheme. componentComplete reads both and installs once. After that, a change of
 * the theme settings key or of the application palette calls refresh. refresh reinstalls the
 * palette and emits a signal only for the value that changed.
 */
#include "model/OttavThemeInstaller.h"

#include "model/OttavThemePaletteKey.h"
#include "platform/UserDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

OttavThemeInstaller::OttavThemeInstaller(QObject *parent)
    : QObject(parent)
{
}

OttavTheme::ColorScheme OttavThemeInstaller::systemColorScheme()
{
    // For example, a window lightness of 40 counts as dark and 200 as light; exactly 128 counts as
    // light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? OttavTheme::ColorScheme::dark
                                                                                : OttavTheme::ColorScheme::light;
}

void OttavThemeInstaller::componentComplete()
{
    // install checks this key before use, so without one the theme is still tracked but nothing is
    // installed.
    m_key = OttavThemePaletteKey::forEngine(qmlEngine(this));
    m_defaults = UserDefaults::standard();
    connect(m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OttavTheme::settingsKey())
            refresh();
    });
    // The filter goes on the application object, because that is where ApplicationPaletteChange is
    // delivered.
    qApp->installEventFilter(this);
    m_theme = OttavTheme::fromSettings(*m_defaults);
    m_systemScheme = systemColorScheme();
    install();
}

bool OttavThemeInstaller::eventFilter(QObject *watched, QEvent *event)
{
    // Watches the application object for its palette changes; every other
    // event passes straight through.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
        refresh();
    return QObject::eventFilter(watched, event);
}

void OttavThemeInstaller::refresh()
{
    // Settings replaced and deleted (as between tests) keep the last theme.
    const OttavTheme theme = m_defaults ? OttavTheme::fromSettings(*m_defaults) : m_theme;
    const OttavTheme::ColorScheme scheme = systemColorScheme();
    const bool themeDiffers = theme != m_theme;
    const bool schemeDiffers = scheme != m_systemScheme;
    // Both values are compared before they are stored, so nothing is installed or emitted when
    // neither changed.
    if (!themeDiffers && !schemeDiffers)
        return;
    m_theme = theme;
    m_systemScheme = scheme;
    // The palette is installed before the signals, so their listeners already see the new colours.
    install();
    if (themeDiffers)
        Q_EMIT themeChanged();
    if (schemeDiffers)
        Q_EMIT isSystemDarkChanged();
}

void OttavThemeInstaller::install()
{
    if (m_key)
        m_key->setPalette(m_theme.palette(m_systemScheme));
}
