/*
 * Defines the snippet subsystem's log category that the header declares.
 */
#include "snippets/SnippetLogging.h"

Q_LOGGING_CATEGORY(lcSnippets, "ottavel.snippets")
