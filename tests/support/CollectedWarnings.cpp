/*
 * Installs a handler that drops debug and info messages, keeps every other message in a global
 * list under a mutex, and echoes it to stderr. The queries copy that list under the lock and
 * filter it. The constructor clears what an earlier instance collected, and the destructor puts
 * back the handler that was replaced.
 */
#include "support/CollectedWarnings.h"

#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Qt's own threads (audio, rendering) warn too.
std::mutex g_mutex;
QStringList g_collected;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings, criticals and fatals are kept.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const std::lock_guard lock(g_mutex);
    g_collected << message;
    // Echoed here because the previous handler is not called.
    fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

CollectedWarnings::CollectedWarnings()
{
    // Cleared under the lock, so a thread that logs at the same moment never sees a half-cleared
    // list.
    const std::lock_guard lock(g_mutex);
    g_collected.clear();
    m_previous = qInstallMessageHandler(collect);
}

CollectedWarnings::~CollectedWarnings()
{
    qInstallMessageHandler(m_previous);
}

QStringList CollectedWarnings::all() const
{
    const std::lock_guard lock(g_mutex);
    return g_collected;
}

QStringList CollectedWarnings::fromQml() const
{
    QStringList found;
    for (const QString &warning : all()) {
        // A .qml path anywhere, or a "qrc:" or "QML" prefix.
        if (warning.contains(u".qml"_s) || warning.startsWith(u"qrc:"_s) || warning.startsWith(u"QML"_s))
            found << warning;
    }
    return found;
}

QStringList CollectedWarnings::mentioning(const QStringList &texts) const
{
    QStringList found;
    for (const QString &warning : all()) {
        for (const QString &text : texts) {
            if (warning.contains(text)) {
                found << warning;
                // A warning that matches several texts is listed once.
                break;
            }
        }
    }
    return found;
}
