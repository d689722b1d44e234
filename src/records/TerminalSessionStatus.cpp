/*
 * Gives each session status its raw value and display text from one switch, so the two texts of a
 * case stay together. Raw values also drive parsing through caseWithRawValue, and hashing through
 * the raw text, so equal statuses hash equal.
 */
#include "records/TerminalSessionStatus.h"

#include "common/RawValueLookup.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

struct StatusTexts
{
    QString rawValue;
    QString displayText;
};

StatusTexts textsOf(TerminalSessionStatus::Case status)
{
    // Every enumerator returns here. Q_UNREACHABLE marks any other value, and the empty return
    // after it only satisfies compilers.
    switch (status) {
    case TerminalSessionStatus::connecting:
        return {u"connecting"_s, u"Connecting"_s};
    case TerminalSessionStatus::connected:
        return {u"connected"_s, u"Connected"_s};
    case TerminalSessionStatus::reconnecting:
        return {u"reconnecting"_s, u"Reconnecting"_s};
    case TerminalSessionStatus::disconnected:
        return {u"disconnected"_s, u"Disconnected"_s};
    case TerminalSessionStatus::closing:
        return {u"closing"_s, u"Closing"_s};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString TerminalSessionStatus::rawValue() const
{
    return textsOf(m_case).rawValue;
}

QString TerminalSessionStatus::displayText() const
{
    return textsOf(m_case).displayText;
}

std::optional<TerminalSessionStatus> TerminalSessionStatus::fromRawValue(const QString &raw)
{
    return caseWithRawValue<TerminalSessionStatus>(raw);
}

const QList<TerminalSessionStatus> &TerminalSessionStatus::allCases()
{
    // The list follows the enum's declaration order; a new case must be added here and in textsOf.
    static const QList<TerminalSessionStatus> cases{connecting, connected, reconnecting, disconnected, closing};
    return cases;
}

size_t qHash(TerminalSessionStatus status, size_t seed)
{
    return qHash(status.rawValue(), seed);
}
