/*
 * Converts voice modes to and from their stored strings, and lists both cases with dictate first.
 */
#include "voice/VoiceMode.h"

using namespace Qt::StringLiterals;

QString VoiceMode::rawValue() const
{
    return m_case == command ? u"command"_s : u"dictate"_s;
}

VoiceMode VoiceMode::fromStoredValue(const QString &stored)
{
    // The match is case-sensitive: "Command" or an empty string gives dictate.
    return stored == u"command"_s ? command : dictate;
}

const QList<VoiceMode> &VoiceMode::allCases()
{
    static const QList<VoiceMode> cases{dictate, command};
    return cases;
}
