#pragma once

#include "accessorykeys/TerminalAccessoryKey.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <array>

// The global terminal settings, read from and written to the shared user
// defaults. Stateless: every call goes to UserDefaults::standard(), which
// serialises access, so any thread may call these. A host's own overrides
// live in its terminal profile and use the same limits.
namespace TerminalSettings {

inline constexpr QLatin1StringView fontSizeKey{"terminal.fontSize"};
inline constexpr QLatin1StringView scrollbackLinesKey{"terminal.scrollbackLines"};
// The "v2" suffix belongs to the key; no older key is read.
inline constexpr QLatin1StringView useMetalRendererKey{"terminal.useMetalRenderer.v2"};
inline constexpr QLatin1StringView accessoryKeysKey{"terminal.accessoryKeys"};

inline constexpr double defaultFontSize = 12;
inline constexpr double minimumFontSize = 10;
inline constexpr double maximumFontSize = 24;

// The only scrollback lengths the settings, the host editor and the terminal
// accept, in the order they are offered.
inline constexpr std::array<int, 4> scrollbackOptions{2500, 5000, 10000, 25000};
inline constexpr int defaultScrollbackLines = 5000;

// Font size in points: 12 when unset, otherwise limited to 10...24.
double fontSize();
void setFontSize(double points);
// Limits a font size to 10...24; fractions inside the range are kept.
double limitedFontSize(double points);
// A font size as the steppers label it: whole points, "12 pt".
QString fontSizeText(double points);

// One of scrollbackOptions; 5000 when unset or not an option.
int scrollbackLines();
// Stores the length if it is an option, otherwise 5000.
void setScrollbackLines(qint64 lines);
// The length itself if it is an option, otherwise 5000.
int validatedScrollbackLines(qint64 lines);

// True only when a Boolean true is stored; values of other types read false.
bool useMetalRenderer();
void setUseMetalRenderer(bool enabled);

// The bar's keys: the default keys when unset, otherwise the stored list.
QList<TerminalAccessoryKey> loadAccessoryKeys();
void saveAccessoryKeys(const QList<TerminalAccessoryKey> &keys);
// Stored form "a,b,c" to keys. Unknown names are dropped, repeats removed. A
// value with no names at all ("" or only commas) is an empty choice; a value
// none of whose names is known falls back to the default keys.
QList<TerminalAccessoryKey> decodeAccessoryKeys(const QString &stored);
// Keys to the stored form: raw values of the deduplicated list joined by ",".
QString encodeAccessoryKeys(const QList<TerminalAccessoryKey> &keys);
// The stored form of the default keys, for screens that observe the setting
// and need its value while it is unset.
const QString &defaultAccessoryKeysStorage();

} // namespace TerminalSettings
