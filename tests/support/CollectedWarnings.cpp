#include "support/CollectedWarnings.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QStringList g_collected;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    g_collected << message;
    fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

CollectedWarnings::CollectedWarnings()
{
    g_collected.clear();
    m_previous = qInstallMessageHandler(collect);
}

CollectedWarnings::~CollectedWarnings()
{
    qInstallMessageHandler(m_previous);
}

QStringList CollectedWarnings::all() const
{
    return g_collected;
}

QStringList CollectedWarnings::fromQml() const
{
    QStringList found;
    for (const QString &warning : g_collected) {
        if (warning.contains(u".qml"_s) || warning.startsWith(u"qrc:"_s) || warning.startsWith(u"QML"_s))
            found << warning;
    }
    return found;
}

QStringList CollectedWarnings::mentioning(const QStringList &texts) const
{
    QStringList found;
    for (const QString &warning : g_collected) {
        for (const QString &text : texts) {
            if (warning.contains(text)) {
                found << warning;
                break;
            }
        }
    }
    return found;
}
