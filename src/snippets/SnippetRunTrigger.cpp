/*
 * Gives each trigger case its stored raw value, its label and its symbol from one switch, so the
 * three texts of a case stay together. fromRawValue maps stored text back to a case through the
 * shared raw-value lookup.
 */
#include "snippets/SnippetRunTrigger.h"

#include "common/RawValueLookup.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

struct TriggerTexts
{
    QString rawValue;
    QString label;
    QString symbol;
};

// The rawValue texts are written to the history file, so changing one makes older records fail to
// decode. Label and symbol are only shown.
TriggerTexts textsOf(SnippetRunTrigger::Case trigger)
{
    switch (trigger) {
    case SnippetRunTrigger::picker:
        return {u"picker"_s, u"Snippet Picker"_s, u"bolt.fill"_s};
    case SnippetRunTrigger::palette:
        return {u"palette"_s, u"Command Palette"_s, u"command"_s};
    case SnippetRunTrigger::voice:
        return {u"voice"_s, u"Voice"_s, u"mic.fill"_s};
    case SnippetRunTrigger::runOnConnect:
        return {u"runOnConnect"_s, u"Run on Connect"_s, u"bolt.badge.clock"_s};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString SnippetRunTrigger::rawValue() const
{
    return textsOf(m_case).rawValue;
}

QString SnippetRunTrigger::label() const
{
    return textsOf(m_case).label;
}

QString SnippetRunTrigger::symbol() const
{
    return textsOf(m_case).symbol;
}

std::optional<SnippetRunTrigger> SnippetRunTrigger::fromRawValue(const QString &raw)
{
    return caseWithRawValue<SnippetRunTrigger>(raw);
}

const QList<SnippetRunTrigger> &SnippetRunTrigger::allCases()
{
    static const QList<SnippetRunTrigger> cases{picker, palette, voice, runOnConnect};
    return cases;
}

// Hashes only the case number, matching operator==, which compares only the case.
size_t qHash(SnippetRunTrigger trigger, size_t seed)
{
    return qHash(int(trigger.value()), seed);
}
