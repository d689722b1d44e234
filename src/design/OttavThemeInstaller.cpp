/*
 * On component completion, it finds the engine's palette key and the user defaults, reads the
 * theme and the system scheme, and installs the palette. After that, refresh() runs when the theme
 * setting or the application palette changes, and reinstalls only when one of them differs.
 * install() puts the palette into the key and then paints the window and every open popup through
 * the overlay. Changes to the set of popups repaint the popups alone.
 */
#include "design/OttavThemeInstaller.h"

#include "theme/OttavControlsPalette.h"
#include "theme/OttavThemePaletteKey.h"
#include "design/OttavWindowOverlay.h"
#include "platform/UserDefaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>


OttavThemeInstaller::OttavThemeInstaller(QObject *parent)
    : QObject(parent)
{
}

OttavTheme::ColorScheme OttavThemeInstaller::systemColorScheme()
{
    // Lightness runs from 0 to 255: a window colour of lightness 40 counts as dark, and one of 200
    // as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? OttavTheme::ColorScheme::dark
                                                                                : OttavTheme::ColorScheme::light;
}

void OttavThemeInstaller::componentComplete()
{
    m_key = OttavThemePaletteKey::forEngine(qmlEngine(this));
    m_defaults = UserDefaults::standard();
    connect(m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OttavTheme::settingsKey())
            refresh();
    });
    // The filter is installed on the application so that its ApplicationPaletteChange reaches
    // eventFilter().
    qApp->installEventFilter(this);
    m_theme = OttavTheme::fromSettings(*m_defaults);
    m_systemScheme = systemColorScheme();
    m_overlay = new OttavWindowOverlay(this);
    connect(m_overlay, &OttavWindowOverlay::popupsChanged, this, &OttavThemeInstaller::paintPopups);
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
    if (!themeDiffers && !schemeDiffers)
        return;
    m_theme = theme;
    m_systemScheme = scheme;
    // The palette is installed before either signal, so handlers already read the new colours from
    // the key.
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
    paintControls();
}

void OttavThemeInstaller::paintControls()
{
    if (!m_overlay || !m_key)
        return;
    // The window is painted first and then the popups, which do not inherit from it.
    OttavControlsPalette::apply(m_overlay->window(), m_key->palette());
    paintPopups();
}

void OttavThemeInstaller::paintPopups()
{
    if (!m_overlay || !m_key)
        return;
    // A popup's item and what it holds directly (its content and
    // background): below those, items inherit as they do in the window.
    for (QQuickItem *popup : m_overlay->popupItems()) {
        OttavControlsPalette::apply(popup, m_key->palette());
        // Only direct children are set; anything deeper takes its palette from these.
        for (QQuickItem *child : popup->childItems())
            OttavControlsPalette::apply(child, m_key->palette());
    }
}
