#pragma once

#include "hosts/SSHConfigParseResult.h"

#include <QString>
#include <QStringView>

#include <optional>

// Builds an SSHConfigParseResult from the config's lines as the parser
// hands them over (comments stripped, trimmed, blank lines left out), token
// by token: no line, Host line or argument list is ever held as a list of
// strings. Used by SSHConfigParser only.
//
// Sections: the lines before the first Host line form the global section;
// every Host line opens a block that runs to the next Host line; a Match
// line starts lines that belong to nothing until then. Within a section the
// last line of a keyword wins, and a line without a usable argument takes
// the value back.
class SSHConfigParseBuilder
{
public:
    // `textSize`: the length of the whole text.
    explicit SSHConfigParseBuilder(qsizetype textSize);

    void readLine(QStringView line, qsizetype lineNumber);
    SSHConfigParseResult finish();

private:
    using Span = SSHConfigParseResult::Span;
    using Values = SSHConfigParseResult::Values;
    using Reason = SSHConfigParseResult::Reason;
    using Block = SSHConfigParseResult::Block;

    enum class Keyword { Host, Match, HostName, User, Port, IdentityFile, ProxyJump, Other };
    // What an open block's lines do: give entries their values, give every
    // entry defaults, or nothing.
    enum class BlockKind { Entries, Defaults, WildcardsOnly };

    static Keyword keywordOf(QStringView token);
    void takeToken(QStringView token);
    void openBlock();
    void addPattern(QStringView pattern);
    void finishHostLine();
    void finishDirectiveLine();
    void applyTextValue(Span Values::*field);
    void applyPort();
    // Keeps the line read so far as a not-applied line.
    qsizetype record(Reason reason);
    // Forgets the line's keyword and arguments.
    void dropLineText();
    void closeBlock();
    Span append(QStringView text);

    SSHConfigParseResult m_result;
    // None in the global section.
    std::optional<Block> m_block;
    BlockKind m_blockKind = BlockKind::Entries;
    bool m_inMatch = false;
    // The open section's values: the global section's, then each block's.
    Values m_values;

    // The line being read.
    qint32 m_lineNumber = 0;
    qsizetype m_tokenCount = 0;
    Keyword m_keyword = Keyword::Other;
    // The keyword and the arguments joined, as a not-applied line would
    // record them, from m_lineStart in the text.
    qint32 m_lineStart = 0;
    qint32 m_keywordLength = 0;
    std::optional<QString> m_firstArgument;
};
