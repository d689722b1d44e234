#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Splits the byte stream from the server into what libvterm should parse and
// what the terminal handles itself. libvterm 0.1.4 hands its OSC fallback only
// the last fragment of a string split across two writes, and SSH reads split
// strings anywhere, so every OSC string is assembled here across chunks and
// kept away from libvterm; one cut short (by CAN, SUB or an escape that is
// not its terminator) is dropped whole. And it holds back a UTF-8 character
// cut off at the end of a chunk until the rest arrives: libvterm 0.1.4 turns
// a character split after other text of the same write into two replacement
// characters.
// A character cut short for good (by a control, an escape or a byte that
// cannot continue it) reaches libvterm as the one replacement character a
// UTF-8 decoder makes of it: begun at the start of a write, libvterm 0.1.4
// keeps waiting for its rest across the controls and sequences that follow,
// and a byte written later completes it into another character, a C1
// control among them.
// Device control strings are assembled whole too: libvterm 0.1.4 keeps only
// the part of a string that arrived in the write that ends it, and reads
// before the start of that write when its terminator is split across two.
// SOS, PM and APC strings are swallowed: libvterm 0.1.4 prints them as text.
// The repeat sequence (REP, CSI Pn b) never reaches libvterm either: 0.1.4
// steps over the last printed character by its width and loops for ever
// when that width is zero (nothing printed yet, or a zero-width character
// it could not join to one). The sink repeats the character instead.
// No sequence reaches the sink with more parameters than libvterm 0.1.4
// keeps (maximumParameters): it writes past its list on the next one, which
// killed the process. Like a DEC terminal, the parameters beyond are left
// out and the sequence acts on the ones kept. And no control or escape
// sequence reaches it unfinished: each is held until its final byte, and one
// cut short by an escape, CAN or SUB is abandoned, only the controls within
// it acting.
//
// A C1 control sent as UTF-8 (U+0080 to U+009F, the bytes C2 80 to C2 9F)
// acts as in xterm: as its 7-bit form, ESC and the byte 0x40 lower (U+009B
// as "ESC [", U+0085 as "ESC E"), in every state, or not at all for those
// xterm ignores. libvterm 0.1.4 takes them for characters of width -1 and
// moves its cursor left by one for each, off the grid at its left edge.
//
// Feeding a stream in any chunking gives the same calls (apart from how
// pass-through bytes are grouped) as feeding it whole.
class TerminalStreamScanner
{
public:
    class Sink
    {
    public:
        virtual ~Sink() = default;
        // Bytes for libvterm, in stream order.
        virtual void passThrough(QByteArrayView bytes) = 0;
        // A complete OSC string without its introducer and terminator, for
        // example "0;title" or "52;c;aGk=".
        virtual void operatingSystemCommand(QByteArrayView command) = 0;
        // A complete device control string (DCS) without its introducer and
        // terminator, for example "$qm".
        virtual void deviceControlString(QByteArrayView string) = 0;
        // REP: the last printed character is to be printed `count` more
        // times (at least 1; large counts are saturated, not wrapped).
        virtual void repeatPrecedingCharacter(int count) = 0;
        // A complete control sequence (CSI) about to be passed through;
        // true when the sink has dealt with it, and it goes no further.
        virtual bool takeControlSequence(QByteArrayView sequence)
        {
            Q_UNUSED(sequence);
            return false;
        }
        // The same for a complete escape sequence that is not one of the
        // above: ESC, any intermediate bytes and the final byte.
        virtual bool takeEscapeSequence(QByteArrayView sequence)
        {
            Q_UNUSED(sequence);
            return false;
        }
    };

    // Longer OSC strings are dropped whole; this still fits a 1 MiB clipboard
    // copy in Base64.
    static constexpr qsizetype maximumCommandLength = 2 * 1024 * 1024;
    // Longer CSI and escape sequences are dropped whole: passed on in
    // pieces, their tail would reach libvterm unexamined.
    static constexpr qsizetype maximumHeldSequenceLength = 256;
    // Longer device control strings are dropped whole; the ones a terminal
    // answers are a few bytes long.
    static constexpr qsizetype maximumControlStringLength = 1024;
    // Parameters of a control sequence or device control string that are
    // handed on; a sub-parameter (after ":") counts as one of its own.
    static constexpr int maximumParameters = 16;

    void scan(QByteArrayView chunk, Sink &sink);

private:
    // `chunk` with its C1 controls in their 7-bit forms, in `translated`
    // when anything changed.
    QByteArrayView withC1ControlsAsEscapes(QByteArrayView chunk, QByteArray &translated);
    enum class State { Ground, Escape, EscapeSequence, ControlSequence, Command, CommandEscape, ControlString, IgnoredString };

    qsizetype completeCharacter(QByteArrayView chunk, Sink &sink);
    // Text for libvterm, with each character cut short made U+FFFD (in
    // `replaced` when there was one).
    static QByteArrayView withCutCharactersReplaced(QByteArrayView text, QByteArray &replaced);
    qsizetype scanGround(QByteArrayView rest, Sink &sink);
    qsizetype scanControlString(QByteArrayView rest, Sink &sink);
    qsizetype scanIgnoredString(QByteArrayView rest);
    qsizetype scanCommand(QByteArrayView rest, Sink &sink);
    void scanEscape(char byte, Sink &sink);
    qsizetype scanEscapeSequence(QByteArrayView rest, Sink &sink);
    static void passEscapeSequence(QByteArrayView sequence, Sink &sink);
    qsizetype scanControlSequence(QByteArrayView rest, Sink &sink);
    void finishControlSequence(Sink &sink);
    void passHeldSequence(Sink &sink);
    void abandonHeldSequence(Sink &sink);
    void clearHeldSequence();
    static void passControls(QByteArrayView sequence, Sink &sink);
    void passRepeat(Sink &sink);
    void scanCommandEscape(char byte, Sink &sink);
    void finishCommand(Sink &sink);
    void finishControlString(Sink &sink);

    State m_state = State::Ground;
    // The last chunk ended with C2, which the next byte may make a C1
    // control.
    bool m_heldC1Lead = false;
    // The ESC being held back came from inside a device control string, or
    // from inside a string being swallowed.
    bool m_escapeInControlString = false;
    bool m_escapeInIgnoredString = false;
    QByteArray m_heldSequence;
    bool m_heldSequenceTooLong = false;
    // The first bytes of a UTF-8 character whose rest is still to come.
    QByteArray m_partialCharacter;
    QByteArray m_command;
    bool m_commandTooLong = false;
    QByteArray m_controlString;
    bool m_controlStringTooLong = false;
};
