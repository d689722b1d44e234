/*
 * Builds the escaped copy one UTF-16 unit at a time. Surrogate halves are not control characters,
 * so a surrogate pair passes through unchanged.
 */
#include "ssh/LogText.h"

using namespace Qt::StringLiterals;

namespace {

QString hex(char16_t unit, int digits)
{
    // Upper-case hex, zero-padded: unit 27 with 2 digits gives "1B".
    return QString::number(unit, 16).rightJustified(digits, u'0').toUpper();
}

QString escapedUnit(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
        return u"\\\\"_s;
    case u'\n':
        return u"\\n"_s;
    case u'\r':
        return u"\\r"_s;
    case u'\t':
        return u"\\t"_s;
    default:
        break;
    }
    // Checked after the named escapes, because tab, line feed and carriage return are control
    // characters too.
    switch (c.category()) {
    case QChar::Other_Control:
        return u"\\x"_s + hex(c.unicode(), 2);
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return u"\\u"_s + hex(c.unicode(), 4);
    default:
        return QString(c);
    }
}

} // namespace

QString LogText::escaped(QStringView text)
{
    QString result;
    // Reserves the input length, which is the exact size when nothing needs escaping.
    result.reserve(text.size());
    for (const QChar c : text)
        result += escapedUnit(c);
    return result;
}
