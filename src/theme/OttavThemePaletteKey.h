#pragma once

#include "theme/OttavThemePalette.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The palette every screen colours itself from: one per QML engine, holding
// the system dark palette until an OttavThemeInstaller puts the user's theme
// in. Screens bind to its colours (`OttavThemePaletteKey.background`), so a
// theme change repaints them at once.
class OttavThemePaletteKey : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // "system-dark", "system-light" or the theme's raw value.
    Q_PROPERTY(QString paletteId READ paletteId NOTIFY paletteChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY paletteChanged)
    // Screens' background.
    Q_PROPERTY(QColor background READ background NOTIFY paletteChanged)
    // Bars and panels laid on the background.
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    // Controls raised on a surface.
    Q_PROPERTY(QColor elevatedSurface READ elevatedSurface NOTIFY paletteChanged)
    // Primary text and symbols.
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    // Secondary text, hairlines and dividers.
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY paletteChanged)
    // The app's tint.
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor terminalBackground READ terminalBackground NOTIFY paletteChanged)
    Q_PROPERTY(QColor terminalForeground READ terminalForeground NOTIFY paletteChanged)
    Q_PROPERTY(QColor terminalCursor READ terminalCursor NOTIFY paletteChanged)
    Q_PROPERTY(QColor selection READ selection NOTIFY paletteChanged)
    // The terminal's 16 ANSI colours, normal then bright.
    Q_PROPERTY(QList<QColor> ansiColors READ ansiColors NOTIFY paletteChanged)
    // The standard label and red colours of the palette's light or dark
    // appearance, for controls drawn in those instead of a palette colour.
    Q_PROPERTY(QColor primaryLabel READ primaryLabel NOTIFY paletteChanged)
    Q_PROPERTY(QColor red READ red NOTIFY paletteChanged)

public:
    // The engine's own instance, as QML sees it.
    static OttavThemePaletteKey *create(QQmlEngine *engine, QJSEngine *);
    // The instance the screens of this engine read: created on first use as
    // a child of the engine, so every engine (each test's too) has a fresh one.
    static OttavThemePaletteKey *forEngine(QQmlEngine *engine);

    const OttavThemePalette &palette() const { return m_palette; }
    void setPalette(const OttavThemePalette &palette);

    QString paletteId() const { return m_palette.id; }
    bool isDark() const { return m_palette.isDark; }
    QColor background() const { return m_palette.background.color(); }
    QColor surface() const { return m_palette.surface.color(); }
    QColor elevatedSurface() const { return m_palette.elevatedSurface.color(); }
    QColor text() const { return m_palette.text.color(); }
    QColor secondaryText() const { return m_palette.secondaryText.color(); }
    QColor accent() const { return m_palette.accent.color(); }
    QColor terminalBackground() const { return m_palette.terminalBackground.color(); }
    QColor terminalForeground() const { return m_palette.terminalForeground.color(); }
    QColor terminalCursor() const { return m_palette.terminalCursor.color(); }
    QColor selection() const { return m_palette.selection.color(); }
    QList<QColor> ansiColors() const;
    QColor primaryLabel() const;
    QColor red() const;

Q_SIGNALS:
    void paletteChanged();

private:
    // Only forEngine() makes one: QML would otherwise construct its own
    // instead of calling create().
    explicit OttavThemePaletteKey(QQmlEngine *engine);

    OttavThemePalette m_palette;
};
