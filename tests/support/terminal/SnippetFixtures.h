#pragma once

#include "snippets/Snippet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What a test snippet is given beyond its number, name and command.
struct SnippetTraits
{
    QList<QUuid> hostIDs;
    bool requiresConfirmation = false;
    bool runOnConnect = false;
    std::optional<QString> folder;
    QStringList tags;
};

// A distinct, readable id per number: "0000000N-0000-0000-0000-0000000000AB".
QUuid testSnippetId(uint n);

// A snippet made through the normalising constructor.
Snippet testSnippet(uint idNumber, const QString &name, const QString &command, const SnippetTraits &traits = {});

// The names of the snippets, in list order.
QStringList snippetNames(const QList<Snippet> &snippets);
