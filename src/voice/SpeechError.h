#pragma once

#include <QString>

#include <exception>
#include <string>

// The error of the speech engines and the voice controller; thrown, and
// shown by its description.
class SpeechError : public std::exception
{
public:
    enum class Kind { Unavailable, RecognitionFailed, NotAuthorized, MicrophoneStopped };

    // "Voice input is unavailable: " + detail
    static SpeechError unavailable(const QString &detail);
    // "Voice recognition failed: " + detail
    static SpeechError recognitionFailed(const QString &detail);
    static SpeechError notAuthorized();
    // "The microphone stopped: " + detail (a recording whose capture ended
    // on its own).
    static SpeechError microphoneStopped(const QString &detail);

    // The platform engine's start when its recogniser cannot be used.
    static QString recognizerUnavailableDetail();

    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    bool operator==(const SpeechError &other) const;

private:
    SpeechError(Kind kind, QString detail);

    Kind m_kind;
    QString m_detail;
    std::string m_what;
};
