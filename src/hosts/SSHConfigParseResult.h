#pragma once

#include "hosts/SSHConfigEntry.h"
#include "hosts/SSHConfigSkippedHostBlock.h"
#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What the OpenSSH config parser makes of one file: the importable entries
// (one per concrete alias of a Host line, blocks in file order, aliases in
// Host-line order), the Host blocks that gave none, and the lines that are
// not applied.
//
// Kept compact, since a crafted file of a few megabytes holds millions of
// tokens: every text the file gives lives once in one string, and entries,
// blocks and lines are small records pointing into it. Nothing is repeated
// per entry: an entry's values, notes and lines belong to its Host line
// (shared by the line's aliases) or to the defaults (the global section and
// the "Host *" blocks, shared by all). The accessors read single fields
// without building anything; entry(), skippedHostBlock() and directive()
// build whole records. Texts of up to 2^31 UTF-16 units.
class SSHConfigParseResult
{
public:
    // Not-applied lines, as positions for directive() and its kin.
    struct DirectiveRange
    {
        qsizetype first = 0;
        qsizetype count = 0;
    };

    qsizetype entryCount() const { return m_aliases.size(); }
    QStringView alias(qsizetype entry) const;
    qsizetype sourceLine(qsizetype entry) const;
    // The values that apply: the Host line's own, else the defaults'. The
    // host name's "%h" is the entry's alias (SSHConfigParser::expandHostName).
    std::optional<QString> hostname(qsizetype entry) const;
    std::optional<QString> username(qsizetype entry) const;
    std::optional<int> port(qsizetype entry) const;
    std::optional<QString> identityFile(qsizetype entry) const;
    std::optional<QString> proxyJump(qsizetype entry) const;
    // Whether a User value applies, without reading it.
    bool hasUsername(qsizetype entry) const;
    // Source line and alias: "12:web".
    QString entryID(qsizetype entry) const;
    // The first entry of the same Host line (the entries of a line stand
    // together).
    qsizetype firstEntryOfLine(qsizetype entry) const;
    // The wildcard patterns of the entry's Host line, each with its note.
    qsizetype wildcardCount(qsizetype entry) const;
    QStringView wildcard(qsizetype entry, qsizetype index) const;
    static QString wildcardNote(QStringView pattern);
    // The Host block's own not-applied lines.
    DirectiveRange ownDirectives(qsizetype entry) const;
    // The global section's and every defaults block's, which apply to every
    // entry (listed once, where they stand).
    qsizetype inheritedDirectiveCount() const { return m_inheritedDirectiveCount; }
    SSHConfigEntry entry(qsizetype entry) const;

    qsizetype skippedHostBlockCount() const { return m_skippedBlocks.size(); }
    qsizetype skippedPatternCount(qsizetype block) const;
    QStringView skippedPattern(qsizetype block, qsizetype index) const;
    qsizetype skippedLineNumber(qsizetype block) const;
    QString skippedReason(qsizetype block) const;
    // A defaults block's not-applied lines; none for a wildcard-only block.
    DirectiveRange skippedDirectives(qsizetype block) const;
    SSHConfigSkippedHostBlock skippedHostBlock(qsizetype block) const;

    // The lines before the first Host line.
    DirectiveRange globalDirectives() const { return {0, m_globalDirectiveCount}; }
    // Every Match line and the lines under it, up to the next Host line.
    qsizetype matchDirectiveCount() const { return m_matchDirectives.size(); }
    // The position of one of them for directive() and its kin.
    qsizetype matchDirective(qsizetype index) const { return m_matchDirectives.at(index); }
    QStringView directiveKeyword(qsizetype directive) const;
    qsizetype directiveLineNumber(qsizetype directive) const;
    QString directiveReason(qsizetype directive) const;
    SSHConfigUnsupportedDirective directive(qsizetype directive) const;

private:
    friend class SSHConfigParseBuilder;

    // A text in m_text; a negative length is no text.
    struct Span
    {
        qint32 start = 0;
        qint32 length = -1;
        bool isPresent() const { return length >= 0; }
    };
    // What a section holds; port 0 is none.
    struct Values
    {
        Span hostname;
        Span username;
        Span identityFile;
        Span proxyJump;
        qint32 port = 0;
    };
    enum class Reason : quint8 { NotSupported, InvalidPort, MatchBlock };
    // Keyword and value stand one after the other in m_text.
    struct Directive
    {
        qint32 start = 0;
        qint32 keywordLength = 0;
        qint32 valueLength = 0;
        qint32 lineNumber = 0;
        Reason reason = Reason::NotSupported;
    };
    struct Block
    {
        qint32 lineNumber = 0;
        qint32 firstAlias = 0;
        qint32 aliasCount = 0;
        qint32 firstWildcard = 0;
        qint32 wildcardCount = 0;
        qint32 firstDirective = 0;
        qint32 directiveCount = 0;
        // Into m_blockValues; -1 when the block holds no value.
        qint32 values = -1;
        bool isDefaults = false;
    };

    QString text(Span span) const;
    Span valueSpan(qsizetype entry, Span Values::*field) const;
    std::optional<QString> value(qsizetype entry, Span Values::*field) const;
    const Block &entryBlock(qsizetype entry) const;
    QList<SSHConfigUnsupportedDirective> directives(DirectiveRange range) const;

    QString m_text;
    // One per entry.
    QList<Span> m_aliases;
    QList<Span> m_wildcards;
    QList<Block> m_entryBlocks;
    QList<Block> m_skippedBlocks;
    QList<Values> m_blockValues;
    Values m_defaults;
    // The global lines first, then every block's in file order, with the
    // Match lines between them.
    QList<Directive> m_directives;
    qsizetype m_globalDirectiveCount = 0;
    qsizetype m_inheritedDirectiveCount = 0;
    QList<qint32> m_matchDirectives;
};
