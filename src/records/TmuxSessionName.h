#pragma once

#include <QString>

// tmux session names. Names the app chooses pass through sanitized(), so
// that a name is always safe to pass to tmux as one word and never empty.
// Names a server lists are data: canBeTyped() says whether one may be typed
// into a shell, and shown() is how screens show one.
namespace TmuxSessionName {

// The longest start of a listed name that screens show.
inline constexpr qsizetype shownLength = 256;

// Keeps only ASCII letters, ASCII digits, "-" and "_", in order; an empty
// result becomes "main". No trimming and no length limit.
QString sanitized(const QString &text);

// Whether the name can be attached as it is: it holds no control character
// (C0, DEL, C1), which the line editor of a shell it is typed into would
// obey rather than insert (a Ctrl-U erases what came before it, a Ctrl-C
// ends the line); no backslash, since tmux 3 keeps a name's backslashes and
// control characters written out ("\\", "\001") and writes out again a
// name given to attach, so that it names another session; and no U+FFFD,
// which stands where a listing held bytes that are not UTF-8.
bool canBeTyped(const QString &name);

// The name as a screen shows it: cut to shownLength characters, ending in
// "…" when cut, with its control and bidirectional formatting characters
// written out (VisibleText::visible).
QString shown(const QString &name);

} // namespace TmuxSessionName
