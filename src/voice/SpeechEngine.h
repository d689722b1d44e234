#pragma once

#include <QList>
#include <QString>

// Which engine transcribes: the platform recogniser (pocketsphinx here; its
// stored id "apple" is kept so settings files stay readable) or the on-device
// Whisper model. The case order is the order engine pickers show.
class SpeechEngine
{
public:
    enum Case : quint8 { apple, whisper };

    constexpr SpeechEngine(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // What "voice.engine" stores: "apple" or "whisper".
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // "PocketSphinx" or "Whisper (on-device)".
    QString displayName() const;

    // Exactly "whisper" is the Whisper engine; anything else the platform one.
    static SpeechEngine fromStoredValue(const QString &stored);
    static const QList<SpeechEngine> &allCases();

    friend bool operator==(SpeechEngine a, SpeechEngine b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
