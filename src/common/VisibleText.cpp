#include "common/VisibleText.h"

#include "common/StringExtensions.h"

#include <QList>

namespace VisibleText {

namespace {

constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

bool isBidiFormatting(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

void appendWrittenOut(QString &out, char32_t c)
{
    if (c < 0x20) {
        out.append(u'^');
        // Caret notation adds 0x40 to the code: 0x15 becomes "^U" and a tab becomes "^I".
        out.append(QChar(char16_t(c + 0x40)));
    } else if (c == 0x7F) {
        out.append(u"^?");
    } else {
        out.append(u"\\u");
        out.append(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
    }
}

} // namespace

bool isHidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isBidiFormatting(c);
}

namespace {

QString writtenOut(const QString &text, bool keepsLines)
{
    QString out;
    out.reserve(text.size());
    // toUcs4 yields whole code points, so a surrogate pair is copied as one character.
    for (const char32_t c : text.toUcs4()) {
        if (isHidden(c) && !(keepsLines && (c == u'\t' || c == u'\n' || c == u'\r')))
            appendWrittenOut(out, c);
        else
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

} // namespace

QString visible(const QString &text)
{
    return writtenOut(text, false);
}

QString visibleLines(const QString &text)
{
    return writtenOut(text, true);
}

QString name(const QString &text)
{
    return text.isEmpty() ? curlyQuoted(text) : visible(text);
}

QString isolated(const QString &text)
{
    // visible() writes out any isolate marks inside the text, so none of them can end the outer
    // isolate early.
    return QString::fromUcs4(&kFirstStrongIsolate, 1) + visible(text)
        + QString::fromUcs4(&kPopDirectionalIsolate, 1);
}

QString quoted(const QString &text)
{
    return curlyQuoted(isolated(text));
}

} // namespace VisibleText
