#include "theme/OttavThemePaletteKey.h"

#include <QQmlEngine>

OttavThemePaletteKey::OttavThemePaletteKey(QQmlEngine *engine)
    : QObject(engine)
    , m_palette(OttavThemePalette::systemDark())
{
}

OttavThemePaletteKey *OttavThemePaletteKey::create(QQmlEngine *engine, QJSEngine *)
{
    OttavThemePaletteKey *key = forEngine(engine);
    QJSEngine::setObjectOwnership(key, QJSEngine::CppOwnership);
    return key;
}

OttavThemePaletteKey *OttavThemePaletteKey::forEngine(QQmlEngine *engine)
{
    // A child of the engine rather than a looked-up singleton, so that C++
    // can reach it before any QML of the module has been loaded.
    if (!engine)
        return nullptr;
    if (auto *key = engine->findChild<OttavThemePaletteKey *>(QString(), Qt::FindDirectChildrenOnly))
        return key;
    return new OttavThemePaletteKey(engine);
}

void OttavThemePaletteKey::setPalette(const OttavThemePalette &palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    Q_EMIT paletteChanged();
}

QList<QColor> OttavThemePaletteKey::ansiColors() const
{
    QList<QColor> colours;
    colours.reserve(m_palette.ansiColors.size());
    for (const OttavThemeColor colour : m_palette.ansiColors)
        colours.append(colour.color());
    return colours;
}

QColor OttavThemePaletteKey::primaryLabel() const
{
    return m_palette.isDark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor OttavThemePaletteKey::red() const
{
    // The usual system red, a touch lighter on dark backgrounds.
    return m_palette.isDark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}
