#pragma once

#include "snippets/Snippet.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

// The value form shown before a snippet with placeholders runs: one value
// per distinct placeholder, the command with the values filled in as typed,
// and whether it may run. Values are inserted raw, but a value holding a
// line break or another control character keeps Run disabled: it would
// split one command into several or act as keys in the shell.
// SnippetVariablePromptSheet.qml shows it. Main thread.
class SnippetVariablePromptModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Snippet snippet READ snippet WRITE setSnippet NOTIFY snippetChanged)
    // The distinct placeholder names, in order of first use.
    Q_PROPERTY(QStringList placeholderNames READ placeholderNames NOTIFY snippetChanged)
    // "Continue" for a protected snippet, else "Run".
    Q_PROPERTY(QString runTitle READ runTitle NOTIFY snippetChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY valuesChanged)
    Q_PROPERTY(bool canRun READ canRun NOTIFY valuesChanged)
    Q_PROPERTY(QVariantMap values READ valuesMap NOTIFY valuesChanged)

public:
    explicit SnippetVariablePromptModel(QObject *parent = nullptr);

    Snippet snippet() const { return m_snippet; }
    void setSnippet(const Snippet &snippet);
    QStringList placeholderNames() const;
    QString runTitle() const;
    QString previewText() const;
    // Every placeholder has a value that is not blank and holds no control
    // character.
    bool canRun() const;
    const QHash<QString, QString> &values() const { return m_values; }
    QVariantMap valuesMap() const;

    // The value typed for a name, "" when none.
    Q_INVOKABLE QString valueFor(const QString &name) const;
    Q_INVOKABLE void setValue(const QString &name, const QString &value);
    // Why a value cannot run as typed; empty when it can.
    Q_INVOKABLE QString valueNote(const QString &name) const;
    // Gives every placeholder without a value the empty text.
    Q_INVOKABLE void seedMissingValues();

    // Line feeds, carriage returns, other C0/C1 controls, U+2028, U+2029.
    static bool holdsControlCharacter(const QString &value);

Q_SIGNALS:
    void snippetChanged();
    void valuesChanged();

private:
    Snippet m_snippet;
    QHash<QString, QString> m_values;
};
