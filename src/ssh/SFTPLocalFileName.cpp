#include "ssh/SFTPLocalFileName.h"

#include "common/StringExtensions.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SFTPLocalFileName {

namespace {

// Unicode's Bidi_Control characters: ALM, LRM, RLM, the embeddings and
// overrides (LRE to RLO) and the isolates (LRI to PDI). An override
// reverses what follows it on screen, so "gpj.exe" with U+202E before it
// shows as "exe.jpg".
bool isBidiControl(QChar c)
{
    const char16_t code = c.unicode();
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

// Longer tails are no extension worth keeping.
constexpr qsizetype maximumExtensionBytes = 32;

// The longest start of `text` whose UTF-8 fits in `bytes`.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    return QString::fromUtf8(utf8Prefix(text.toUtf8(), bytes));
}

} // namespace

QString sanitized(const QString &remoteName)
{
    QString name = remoteName;
    name.removeIf(isBidiControl);
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return QString(std::max<qsizetype>(name.size(), 1), u'_');
    for (QChar &c : name) {
        // Other_Control covers NUL, the rest of C0, DEL and C1.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return name;
}

QString pathInFolder(const QString &folder, const QString &remoteName)
{
    return QDir(folder).filePath(sanitized(remoteName));
}

QString shortened(const QString &name, qsizetype bytes)
{
    if (name.toUtf8().size() <= bytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.sliced(dot) : QString();
    const qsizetype extensionBytes = extension.toUtf8().size();
    if (extension.isEmpty() || extensionBytes > maximumExtensionBytes)
        return cutToBytes(name, bytes);
    return cutToBytes(name.first(dot), bytes - extensionBytes) + extension;
}

} // namespace SFTPLocalFileName
