#include "ssh/SSHLineDiscipline.h"

namespace {

constexpr char controlD = 0x04;
constexpr char controlC = 0x03;
constexpr char controlU = 0x15;
constexpr char controlW = 0x17;
constexpr char backspace = 0x08;
constexpr char escape = 0x1b;
constexpr char del = 0x7f;

bool isContinuationByte(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// What erasing one character takes off the screen.
constexpr QByteArrayView rubOut = "\b \b";

} // namespace

SSHLineDiscipline::Effect SSHLineDiscipline::typed(QByteArrayView keys)
{
    Effect effect;
    for (const char byte : keys) {
        if (skipsEscape(byte))
            continue;
        switch (byte) {
        case '\r':
        case '\n':
            effect.toShell += m_line + '\n';
            effect.echo += "\r\n";
            m_line.clear();
            break;
        case controlD:
            // As a terminal does: an empty line ends the input, a begun one
            // goes to the shell as it stands.
            effect.endsInput = effect.endsInput || m_line.isEmpty();
            effect.toShell += m_line;
            m_line.clear();
            break;
        case controlC:
            effect.echo += "^C\r\n";
            m_line.clear();
            break;
        case del:
        case backspace:
            eraseCharacter(effect);
            break;
        case controlW:
            eraseWord(effect);
            break;
        case controlU:
            while (!m_line.isEmpty())
                eraseCharacter(effect);
            break;
        default:
            keep(byte, effect);
        }
    }
    return effect;
}

QByteArray SSHLineDiscipline::shown(QByteArrayView output)
{
    QByteArray shown;
    shown.reserve(output.size() + output.size() / 8);
    for (const char byte : output) {
        if (byte == '\n')
            shown += '\r';
        shown += byte;
    }
    return shown;
}

void SSHLineDiscipline::eraseCharacter(Effect &effect)
{
    if (m_line.isEmpty())
        return;
    // A whole UTF-8 character, which shows in one place.
    while (m_line.size() > 1 && isContinuationByte(m_line.back()))
        m_line.chop(1);
    m_line.chop(1);
    effect.echo.append(rubOut);
}

void SSHLineDiscipline::eraseWord(Effect &effect)
{
    while (!m_line.isEmpty() && (m_line.back() == ' ' || m_line.back() == '\t'))
        eraseCharacter(effect);
    while (!m_line.isEmpty() && m_line.back() != ' ' && m_line.back() != '\t')
        eraseCharacter(effect);
}

void SSHLineDiscipline::keep(char byte, Effect &effect)
{
    // Other control characters would act on the terminal, not show.
    if (uchar(byte) < 0x20 && byte != '\t')
        return;
    if (m_line.size() >= maxLineBytes)
        return;
    m_line += byte;
    effect.echo += byte;
}

bool SSHLineDiscipline::skipsEscape(char byte)
{
    switch (m_escape) {
    case Escape::None:
        if (byte != escape)
            return false;
        m_escape = Escape::Started;
        return true;
    case Escape::Started:
        // CSI and SS3 sequences (arrows, function keys) run on to a final
        // byte; Alt with a key is ESC and that key.
        m_escape = byte == '[' || byte == 'O' ? Escape::Sequence : Escape::None;
        return true;
    case Escape::Sequence:
        if (uchar(byte) >= 0x40 && uchar(byte) <= 0x7e)
            m_escape = Escape::None;
        return true;
    }
    return false;
}
