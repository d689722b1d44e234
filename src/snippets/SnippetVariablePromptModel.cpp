/*
 * Holds the snippet being prompted for and the values typed so far, and derives the preview, the
 * Run title and canRun from them on each read. Values are kept by placeholder name and survive a
 * change of snippet, so a name the new snippet shares keeps its value. Each change of a value
 * emits valuesChanged.
 */
#include "snippets/SnippetVariablePromptModel.h"

#include "common/StringExtensions.h"
#include "common/TextFolding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

SnippetVariablePromptModel::SnippetVariablePromptModel(QObject *parent)
    : QObject(parent)
{
}

void SnippetVariablePromptModel::setSnippet(const Snippet &snippet)
{
    // An equal snippet emits nothing. A new one also emits valuesChanged, because the preview and
    // canRun depend on the snippet.
    if (snippet == m_snippet)
        return;
    m_snippet = snippet;
    Q_EMIT snippetChanged();
    Q_EMIT valuesChanged();
}

QStringList SnippetVariablePromptModel::placeholderNames() const
{
    QStringList names;
    for (const SnippetPlaceholder &placeholder : m_snippet.placeholders())
        names.append(placeholder.name);
    return names;
}

QString SnippetVariablePromptModel::runTitle() const
{
    return m_snippet.requiresConfirmation ? u"Continue"_s : u"Run"_s;
}

QString SnippetVariablePromptModel::previewText() const
{
    return Snippet::substitutingPlaceholders(m_snippet.commandText, m_values);
}

bool SnippetVariablePromptModel::holdsControlCharacter(const QString &value)
{
    return std::ranges::any_of(value, breaksSingleLine);
}

bool SnippetVariablePromptModel::canRun() const
{
    const QStringList names = placeholderNames();
    // A snippet with no placeholders can always run, since all_of over an empty list is true.
    // Example: "  " is blank once trimmed and blocks Run, while "a\nb" is blocked by its line
    // feed.
    return std::ranges::all_of(names, [&](const QString &name) {
        const QString value = m_values.value(name);
        return !TextFolding::trimmed(value).isEmpty() && !holdsControlCharacter(value);
    });
}

QVariantMap SnippetVariablePromptModel::valuesMap() const
{
    QVariantMap map;
    for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
        map.insert(value.key(), value.value());
    return map;
}

QString SnippetVariablePromptModel::valueFor(const QString &name) const
{
    return m_values.value(name);
}

void SnippetVariablePromptModel::setValue(const QString &name, const QString &value)
{
    // A name with no entry also reads as empty, so the contains check lets a first empty value
    // still be stored and signalled.
    if (m_values.contains(name) && m_values.value(name) == value)
        return;
    m_values.insert(name, value);
    Q_EMIT valuesChanged();
}

QString SnippetVariablePromptModel::valueNote(const QString &name) const
{
    if (!holdsControlCharacter(m_values.value(name)))
        return {};
    return u"Remove line breaks and control characters: they would split the command or act as keys."_s;
}

void SnippetVariablePromptModel::seedMissingValues()
{
    bool seeded = false;
    // Only names with no entry are seeded, so typed values survive. One signal covers all seeded
    // names.
    for (const QString &name : placeholderNames()) {
        if (!m_values.contains(name)) {
            m_values.insert(name, QString());
            seeded = true;
        }
    }
    if (seeded)
        Q_EMIT valuesChanged();
}
