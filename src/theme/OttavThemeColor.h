#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QRgba64>

// A palette colour as 0xRRGGBB (the top byte is always 0).
struct OttavThemeColor
{
    quint32 hex = 0;

    // The opaque sRGB colour every screen paints for this value.
    QColor color() const { return QColor::fromRgb(QRgb(0xFF000000u | hex)); }

    // The terminal emulator's colour: 16-bit channels, each 8-bit component
    // scaled exactly (component * 257, so 0x80 -> 32896 and 0xFF -> 65535).
    QRgba64 terminalColor() const { return QRgba64::fromRgba(quint8(hex >> 16), quint8(hex >> 8), quint8(hex), 0xFF); }

    friend constexpr bool operator==(OttavThemeColor a, OttavThemeColor b) { return a.hex == b.hex; }
};

inline size_t qHash(OttavThemeColor color, size_t seed = 0)
{
    return qHash(color.hex, seed);
}
