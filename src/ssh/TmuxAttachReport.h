#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// How a terminal's tmux attach tells the app whether its shell is a new
// one: the attach command prints one of two markers before tmux takes the
// terminal (a session it made, or one that ran already), and the terminal's
// output is read through this until one comes. The marker is an OSC string
// that a terminal ignores, and it is taken out of the output: nothing of it
// shows. The app's own snippets are typed into a new shell only, never into
// whatever an existing session runs.
//
// Only the output before tmux starts can hold a marker (the account's
// profile, the attach command's own notices): reading stops at the first
// one, so a tmux pane cannot print one later.
class TmuxAttachReport
{
public:
    // POSIX shell text printing the marker for a new shell, or for one that
    // ran already.
    static QString printing(bool newShell);

    // The output with a marker taken out. Bytes that may be the start of a
    // marker are held back until the next output shows whether they are.
    QByteArray take(QByteArrayView output);
    // Whether the shell is new, once a marker came.
    std::optional<bool> startedNewShell() const { return m_startedNewShell; }
    // Stops looking: the bytes held back, as they came.
    QByteArray release();

private:
    QByteArray m_held;
    std::optional<bool> m_startedNewShell;
};
