#pragma once

#include <QString>

// Quoting for command lines sent to a server's shell. Outside text (a tmux
// session name, a path) reaches a command only through these functions.
namespace ShellQuoting {

// One POSIX shell word that stands for exactly `text`: the text in single
// quotes, each single quote in it written as '\''.
QString shellQuoted(const QString &text);

// One word that sh, bash, zsh, fish, csh and tcsh all read as exactly
// `text` (which holds no line break). sshd runs every command, and a
// terminal types every line, through the account's login shell, and fish,
// csh and tcsh read POSIX syntax differently; but all of them read a
// single-quoted word holding no backslash and no "!" the same way, and an
// unquoted \', \\ or \! as that one character.
QString anyShellWord(const QString &text);

// A command line that hands `script` (a POSIX shell script on one line) to
// /bin/sh, whatever the account's login shell is.
QString posixShellCommand(const QString &script);

} // namespace ShellQuoting
