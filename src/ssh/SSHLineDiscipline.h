#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The part of a terminal that a shell run without one (the server refused a
// PTY) no longer has on the server's side, kept on ours as a terminal in
// cooked mode keeps it for `ssh`: what is typed shows, a line can be edited
// (erase, word erase, kill) before Return sends it whole, Ctrl-D on an empty
// line ends the input, and the shell's bare line feeds start a new line.
// Keys that make sense only to a program in a terminal (arrows, function
// keys) are dropped. Not thread-safe; used by one worker.
class SSHLineDiscipline
{
public:
    // A line longer than this takes no more characters, as a Linux
    // terminal's line does.
    static constexpr qsizetype maxLineBytes = 4095;

    struct Effect
    {
        // Complete lines (and a line ended by Ctrl-D) for the shell.
        QByteArray toShell;
        // What the terminal shows for the keys.
        QByteArray echo;
        // Ctrl-D on an empty line: the shell's input ends.
        bool endsInput = false;
    };

    // Keys as the terminal sends them (UTF-8, Return as CR).
    Effect typed(QByteArrayView keys);
    // The shell's output, each line feed preceded by a carriage return.
    static QByteArray shown(QByteArrayView output);

private:
    void eraseCharacter(Effect &effect);
    void eraseWord(Effect &effect);
    void keep(char byte, Effect &effect);
    // Skips the rest of an escape sequence; true while one is running.
    bool skipsEscape(char byte);

    QByteArray m_line;
    enum class Escape { None, Started, Sequence } m_escape = Escape::None;
};
