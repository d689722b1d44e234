/*
 * Maps the two engine cases to their stored ids and display names, and maps a stored id back to a
 * case.
 */
#include "voice/SpeechEngine.h"

using namespace Qt::StringLiterals;

QString SpeechEngine::rawValue() const
{
    return m_case == whisper ? u"whisper"_s : u"apple"_s;
}

QString SpeechEngine::displayName() const
{
    return m_case == whisper ? u"Whisper (on-device)"_s : u"PocketSphinx"_s;
}

SpeechEngine SpeechEngine::fromStoredValue(const QString &stored)
{
    // Comparison is exact: an empty or unknown value, or "Whisper" with a capital, gives the
    // platform engine.
    return stored == u"whisper"_s ? whisper : apple;
}

const QList<SpeechEngine> &SpeechEngine::allCases()
{
    static const QList<SpeechEngine> cases{apple, whisper};
    return cases;
}
