/*
 * Builds speech errors from a kind and a detail and renders them as user-facing text. The
 * std::string that what() returns is made once, in the constructor, so the pointer stays valid for
 * the error's lifetime. Equality uses only the kind and the detail.
 */
#include "voice/SpeechError.h"

using namespace Qt::StringLiterals;

SpeechError::SpeechError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
    , m_what(errorDescription().toStdString())
{
}

SpeechError SpeechError::unavailable(const QString &detail)
{
    return SpeechError(Kind::Unavailable, detail);
}

SpeechError SpeechError::recognitionFailed(const QString &detail)
{
    return SpeechError(Kind::RecognitionFailed, detail);
}

SpeechError SpeechError::notAuthorized()
{
    // There is no detail: the description is a fixed sentence.
    return SpeechError(Kind::NotAuthorized, {});
}

SpeechError SpeechError::microphoneStopped(const QString &detail)
{
    return SpeechError(Kind::MicrophoneStopped, detail);
}

QString SpeechError::recognizerUnavailableDetail()
{
    return u"The speech recognizer is not available right now."_s;
}

QString SpeechError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Unavailable:
        return u"Voice input is unavailable: "_s + m_detail;
    case Kind::RecognitionFailed:
        return u"Voice recognition failed: "_s + m_detail;
    case Kind::NotAuthorized:
        return u"Microphone or speech-recognition permission was denied. Enable it in Settings to use voice input."_s;
    case Kind::MicrophoneStopped:
        return u"The microphone stopped: "_s + m_detail;
    }
    // Every Kind returns above; the empty return only satisfies the compiler.
    Q_UNREACHABLE();
    return {};
}

bool SpeechError::operator==(const SpeechError &other) const
{
    // m_what is derived from these two fields, so leaving it out loses nothing.
    return m_kind == other.m_kind && m_detail == other.m_detail;
}
