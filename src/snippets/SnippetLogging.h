#pragma once

#include <QLoggingCategory>

// The snippet subsystem's log. Command texts and placeholder values never
// go here.
Q_DECLARE_LOGGING_CATEGORY(lcSnippets)
