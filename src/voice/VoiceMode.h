#pragma once

#include <QList>
#include <QString>

// What the dictation sheet does with speech: offer it for insertion into the
// terminal, or match it against the host's snippets.
class VoiceMode
{
public:
    enum Case : quint8 { dictate, command };

    constexpr VoiceMode(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // What "voice.mode" stores: "dictate" or "command".
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Exactly "command" is the command mode; anything else dictation.
    static VoiceMode fromStoredValue(const QString &stored);
    static const QList<VoiceMode> &allCases();

    friend bool operator==(VoiceMode a, VoiceMode b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
