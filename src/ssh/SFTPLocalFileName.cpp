#include "ssh/SFTPLocalFileName.h"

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

} // namespace SFTPLocalFileName
