/*
 * Fills a Qt Quick Controls palette from a theme palette by setting each role by name on the
 * object held in the owner's "palette" property. Most roles take a theme colour as it is; the
 * shade roles are derived from the raised-surface colour, by lightening, darkening or blending in
 * the secondary text. A disabled colour group, when the palette has one, gets faded text roles.
 */
#include "theme/OttavControlsPalette.h"

#include <QColor>
#include <QObject>
#include <QVariant>

namespace {

// `tint` laid over `base` at the tint's own opacity (what QML's Qt.tint does).
QColor tinted(const QColor &base, const QColor &tint)
{
    // Source-over blending: a secondary colour at 0.25 over an opaque raised colour gives 0.25 ×
    // secondary + 0.75 × raised per channel, and alpha 0.25 + 0.75 × 1 = 1.
    const float opacity = tint.alphaF();
    const float rest = 1.0f - opacity;
    return QColor::fromRgbF(tint.redF() * opacity + base.redF() * rest, tint.greenF() * opacity + base.greenF() * rest,
                            tint.blueF() * opacity + base.blueF() * rest, opacity + rest * base.alphaF());
}

QColor withOpacity(QColor colour, float opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

} // namespace

namespace OttavControlsPalette {

void apply(QObject *owner, const OttavThemePalette &palette)
{
    // A null owner, or one whose "palette" property holds no object, leaves nothing to set.
    QObject *roles = owner ? owner->property("palette").value<QObject *>() : nullptr;
    if (!roles)
        return;
    const QColor raised = palette.elevatedSurface.color();
    const QColor secondary = palette.secondaryText.color();
    const QColor accent = palette.accent.color();
    const QColor text = palette.text.color();
    const struct {
        const char *role;
        QColor colour;
    } colours[] = {
        {"window", palette.background.color()},
        {"windowText", text},
        {"base", palette.surface.color()},
        {"alternateBase", raised},
        {"text", text},
        {"placeholderText", secondary},
        {"button", raised},
        {"buttonText", text},
        {"highlight", accent},
        {"highlightedText", QColor(palette.isDark ? Qt::black : Qt::white)},
        {"link", accent},
        {"linkVisited", accent},
        {"toolTipBase", raised},
        {"toolTipText", text},
        {"light", raised.lighter(130)},
        {"midlight", tinted(raised, withOpacity(secondary, 0.25f))},
        {"mid", tinted(raised, withOpacity(secondary, 0.3f))},
        {"dark", raised.darker(150)},
        {"shadow", QColor(Qt::black)},
    };
    // Each role is set by its name as a property on the palette object.
    for (const auto &[role, colour] : colours)
        roles->setProperty(role, colour);
    // A disabled control's texts fade, as the app's own buttons do.
    if (QObject *disabled = roles->property("disabled").value<QObject *>()) {
        // All three texts take the theme text at 40% opacity.
        for (const char *role : {"windowText", "text", "buttonText"})
            disabled->setProperty(role, withOpacity(text, 0.4f));
    }
}

} // namespace OttavControlsPalette
