#pragma once

#include "snippets/Snippet.h"
#include "snippets/SnippetRunTrigger.h"

#include <QUuid>

// A snippet waiting for its values or its confirmation. Each one has a fresh
// id, so presenting a new pending run always presents a new sheet, also for
// the same snippet.
struct PendingSnippetRun
{
    QUuid id;
    Snippet snippet;
    SnippetRunTrigger trigger;
};
