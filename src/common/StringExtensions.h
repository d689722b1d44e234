#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Small text operations shared by records, lists and searches.

// The text without leading and trailing white space and line breaks; no
// value for no input or when nothing is left.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text);

// The words of the text: the runs between Unicode white space, in order.
QStringList searchTokens(const QString &text);

// Stable ascending sort by the current locale's case-insensitive comparison;
// strings that compare the same keep their relative order.
void sortStringsLocalizedCaseInsensitive(QStringList &strings);

// Tags as records keep them: each trimmed of white space and line breaks,
// blanks dropped, and a tag dropped when an earlier one has the same folded
// text (the first written form stays); order kept.
QStringList normalizedTags(const QStringList &tags);
// Comma-separated tags as typed in an editor, split at every "," and
// normalised as above.
QStringList parseCommaSeparatedTags(const QString &text);

// The text without leading and trailing spaces (Unicode space separators)
// and tabs; line breaks stay.
QString trimmedSpacesAndTabs(QStringView text);

// NUL, the rest of C0, DEL and C1 (Unicode's Other_Control): characters a
// terminal or its line editor may obey rather than show.
bool isControlCharacter(QChar character);
// A control character (above) other than the tab, the line feed and the
// carriage return, which text of several lines holds: typed into a
// terminal, one of these acts as a key (^U erases the line before it).
bool isKeyControl(QChar character);
// A control character (above) or one of Unicode's line and paragraph
// separators: what a single-line text (a name, an address, a value) never
// holds.
bool breaksSingleLine(QChar character);

// The text between curly double quotes, as messages name things: “text”.
QString curlyQuoted(const QString &text);

// The text as a row may show it: at most `maxLength` UTF-16 units, a cut text
// ending in "…" (within the bound, and never between the two halves of a
// surrogate pair).
QString shortenedForDisplay(QStringView text, qsizetype maxLength);
// The same, cut after the last whole word that fits where that keeps at
// least half the bound (a text without spaces there is cut as above), so
// that a sentence never ends in half a word.
QString shortenedAtWordForDisplay(QStringView text, qsizetype maxLength);

// The longest start of the UTF-8 text that takes at most `maxBytes` bytes,
// never cut inside a character.
QByteArray utf8Prefix(QByteArray utf8, qsizetype maxBytes);
