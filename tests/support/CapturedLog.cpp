/*
 * Installs a handler that appends one category's messages to a shared string under a mutex and
 * passes all others to the handler it replaced. The constructor also turns on that category's info
 * level through the filter rules, which the destructor clears. The state is file-global, so only
 * one instance works at a time.
 */
#include "support/CapturedLog.h"

#include <QLoggingCategory>

#include <cstring>
#include <mutex>

namespace {

std::mutex mutex;
QString lines;
const char *capturedCategory = nullptr;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Names are compared by text; messages with no category go to the previous handler.
    if (context.category && std::strcmp(context.category, capturedCategory) == 0) {
        std::lock_guard lock(mutex);
        lines += message + u'\n';
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

CapturedLog::CapturedLog(const char *category)
{
    capturedCategory = category;
    lines.clear();
    m_previous = qInstallMessageHandler(collect);
    // collect is a plain function and cannot reach the member, hence the global copy.
    previousHandler = m_previous;
    QLoggingCategory::setFilterRules(QString::fromLatin1(category) + QStringLiteral(".info=true"));
}

CapturedLog::~CapturedLog()
{
    QLoggingCategory::setFilterRules({});
    qInstallMessageHandler(m_previous);
}

QString CapturedLog::text() const
{
    std::lock_guard lock(mutex);
    return lines;
}
