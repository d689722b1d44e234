#pragma once

#include <QString>

// Session names the app chooses for tmux pass through here, so that a name
// is always safe to pass to tmux as one word and never empty.
namespace TmuxSessionName {

// Keeps only ASCII letters, ASCII digits, "-" and "_", in order; an empty
// result becomes "main". No trimming and no length limit.
QString sanitized(const QString &text);

} // namespace TmuxSessionName
