#pragma once

#include <QList>
#include <QString>

#include <optional>

// A Whisper model variant the on-device engine downloads and runs. The raw
// values are the variants' own ids and what "voice.whisperModel" stores; the
// case order is the order the model picker shows.
class WhisperModel
{
public:
    enum Case : quint8 { tiny, base, small, medium, turbo, largeV3 };

    constexpr WhisperModel(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // "tiny", "base", "small", "medium", "large-v3-v20240930_turbo", "large-v3".
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The label with the approximate download size, e.g. "Base (~145 MB)".
    QString displayName() const;

    // Exact, case-sensitive match of a variant id; anything else is no model
    // (and every reader then takes base).
    static std::optional<WhisperModel> fromRawValue(const QString &raw);
    static const QList<WhisperModel> &allCases();

    friend bool operator==(WhisperModel a, WhisperModel b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
