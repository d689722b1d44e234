#pragma once

#include <QList>
#include <QString>

#include <optional>

// What started a snippet run; stored in the run history by its raw value.
// A run that passes through the value prompt or the confirmation keeps the
// trigger of the request that started it.
class SnippetRunTrigger
{
public:
    enum Case : quint8 { picker, palette, voice, runOnConnect };

    constexpr SnippetRunTrigger(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // The case name ("picker", "palette", "voice", "runOnConnect").
    QString rawValue() const;
    // How the picker's history rows name it ("Snippet Picker", ...).
    QString label() const;
    // The symbol of a history row whose snippet is gone.
    QString symbol() const;

    // Exact, case-sensitive match of a raw value; anything else is no trigger.
    static std::optional<SnippetRunTrigger> fromRawValue(const QString &raw);
    static const QList<SnippetRunTrigger> &allCases();

    friend bool operator==(SnippetRunTrigger a, SnippetRunTrigger b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

size_t qHash(SnippetRunTrigger trigger, size_t seed = 0);
