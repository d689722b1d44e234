/*
 * Reads entries, skipped blocks and not-applied lines back out of the compact parse result. Every
 * string is a span into one text buffer, and an entry is an index into the alias list whose block
 * is found by binary search. A value comes from the entry's own block values when present, else
 * from the defaults gathered from the global section and "Host *" blocks. entry and
 * skippedHostBlock assemble whole value objects from these accessors.
 */
#include "hosts/SSHConfigParseResult.h"

#include "hosts/SSHConfigParser.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QStringView SSHConfigParseResult::alias(qsizetype entry) const
{
    // Entry n is the n-th non-wildcard pattern over all Host lines, in file order.
    const Span span = m_aliases.at(entry);
    return QStringView(m_text).sliced(span.start, span.length);
}

qsizetype SSHConfigParseResult::sourceLine(qsizetype entry) const
{
    // The line number of the Host line that named the entry.
    return entryBlock(entry).lineNumber;
}

std::optional<QString> SSHConfigParseResult::hostname(qsizetype entry) const
{
    const Span span = valueSpan(entry, &Values::hostname);
    if (!span.isPresent())
        return std::nullopt;
    // One value (of a defaults block, or a Host line's) serves every alias it
    // applies to, each with its own "%h".
    return SSHConfigParser::expandHostName(QStringView(m_text).sliced(span.start, span.length), alias(entry));
}

std::optional<QString> SSHConfigParseResult::username(qsizetype entry) const
{
    return value(entry, &Values::username);
}

std::optional<int> SSHConfigParseResult::port(qsizetype entry) const
{
    const Block &block = entryBlock(entry);
    // A block without values (an index below 0) has no port of its own. 0 means unset at both
    // levels: an own port of 0 and a default of 2222 give 2222.
    const qint32 own = block.values < 0 ? 0 : m_blockValues.at(block.values).port;
    const qint32 port = own != 0 ? own : m_defaults.port;
    return port != 0 ? std::optional<int>(port) : std::nullopt;
}

std::optional<QString> SSHConfigParseResult::identityFile(qsizetype entry) const
{
    return value(entry, &Values::identityFile);
}

std::optional<QString> SSHConfigParseResult::proxyJump(qsizetype entry) const
{
    return value(entry, &Values::proxyJump);
}

bool SSHConfigParseResult::hasUsername(qsizetype entry) const
{
    // Also true when User comes only from the global section or a "Host *" block.
    return valueSpan(entry, &Values::username).isPresent();
}

QString SSHConfigParseResult::entryID(qsizetype entry) const
{
    return QString::number(sourceLine(entry)) + u':' + alias(entry).toString();
}

qsizetype SSHConfigParseResult::firstEntryOfLine(qsizetype entry) const
{
    // A block's first alias is also its line's first entry, since entries are numbered by alias.
    return entryBlock(entry).firstAlias;
}

qsizetype SSHConfigParseResult::wildcardCount(qsizetype entry) const
{
    return entryBlock(entry).wildcardCount;
}

QStringView SSHConfigParseResult::wildcard(qsizetype entry, qsizetype index) const
{
    // A block's wildcards are contiguous from firstWildcard.
    const Span span = m_wildcards.at(entryBlock(entry).firstWildcard + index);
    return QStringView(m_text).sliced(span.start, span.length);
}

QString SSHConfigParseResult::wildcardNote(QStringView pattern)
{
    return u"Ignored wildcard host pattern '"_s + pattern.toString() + u"' in this block."_s;
}

SSHConfigParseResult::DirectiveRange SSHConfigParseResult::ownDirectives(qsizetype entry) const
{
    const Block &block = entryBlock(entry);
    return {block.firstDirective, block.directiveCount};
}

SSHConfigEntry SSHConfigParseResult::entry(qsizetype entry) const
{
    SSHConfigEntry whole;
    whole.alias = alias(entry).toString();
    whole.hostname = hostname(entry);
    whole.username = username(entry);
    whole.port = port(entry);
    whole.identityFile = identityFile(entry);
    whole.proxyJump = proxyJump(entry);
    // Every entry carries copies of the global lines and of every skipped block's lines, so the
    // same lines repeat across entries.
    whole.inheritedUnsupportedDirectives = directives(globalDirectives());
    for (qsizetype block = 0; block < skippedHostBlockCount(); ++block)
        whole.inheritedUnsupportedDirectives += directives(skippedDirectives(block));
    whole.ownUnsupportedDirectives = directives(ownDirectives(entry));
    // Each wildcard on the entry's own Host line becomes one note.
    for (qsizetype index = 0; index < wildcardCount(entry); ++index)
        whole.notes << wildcardNote(wildcard(entry, index));
    whole.sourceLine = sourceLine(entry);
    return whole;
}

qsizetype SSHConfigParseResult::skippedPatternCount(qsizetype block) const
{
    return m_skippedBlocks.at(block).wildcardCount;
}

QStringView SSHConfigParseResult::skippedPattern(qsizetype block, qsizetype index) const
{
    const Span span = m_wildcards.at(m_skippedBlocks.at(block).firstWildcard + index);
    return QStringView(m_text).sliced(span.start, span.length);
}

qsizetype SSHConfigParseResult::skippedLineNumber(qsizetype block) const
{
    return m_skippedBlocks.at(block).lineNumber;
}

QString SSHConfigParseResult::skippedReason(qsizetype block) const
{
    return m_skippedBlocks.at(block).isDefaults ? SSHConfigSkippedHostBlock::defaultsReason()
                                                : SSHConfigSkippedHostBlock::wildcardOnlyReason();
}

SSHConfigParseResult::DirectiveRange SSHConfigParseResult::skippedDirectives(qsizetype block) const
{
    const Block &skipped = m_skippedBlocks.at(block);
    return {skipped.firstDirective, skipped.directiveCount};
}

SSHConfigSkippedHostBlock SSHConfigParseResult::skippedHostBlock(qsizetype block) const
{
    SSHConfigSkippedHostBlock whole;
    for (qsizetype index = 0; index < skippedPatternCount(block); ++index)
        whole.patterns << skippedPattern(block, index).toString();
    whole.lineNumber = skippedLineNumber(block);
    whole.reason = skippedReason(block);
    whole.unsupportedDirectives = directives(skippedDirectives(block));
    return whole;
}

QStringView SSHConfigParseResult::directiveKeyword(qsizetype directive) const
{
    const Directive &line = m_directives.at(directive);
    return QStringView(m_text).sliced(line.start, line.keywordLength);
}

qsizetype SSHConfigParseResult::directiveLineNumber(qsizetype directive) const
{
    return m_directives.at(directive).lineNumber;
}

QString SSHConfigParseResult::directiveReason(qsizetype directive) const
{
    switch (m_directives.at(directive).reason) {
    case Reason::NotSupported:
        return SSHConfigUnsupportedDirective::notSupportedReason();
    case Reason::InvalidPort:
        return SSHConfigUnsupportedDirective::invalidPortReason();
    case Reason::MatchBlock:
        return SSHConfigUnsupportedDirective::matchBlockReason();
    }
    // Reached only for a value outside the three reasons.
    Q_UNREACHABLE();
    return {};
}

SSHConfigUnsupportedDirective SSHConfigParseResult::directive(qsizetype directive) const
{
    const Directive &line = m_directives.at(directive);
    // The value text directly follows the keyword in the buffer. Start, keyword length 4 and value
    // length 4 over "Port22 x" give "Port" and "22 x".
    return {directiveKeyword(directive).toString(),
            QStringView(m_text).sliced(line.start + line.keywordLength, line.valueLength).toString(),
            line.lineNumber, directiveReason(directive)};
}

QString SSHConfigParseResult::text(Span span) const
{
    return QStringView(m_text).sliced(span.start, span.length).toString();
}

SSHConfigParseResult::Span SSHConfigParseResult::valueSpan(qsizetype entry, Span Values::*field) const
{
    const Block &block = entryBlock(entry);
    // The fallback works per field: an absent own HostName takes the default HostName even when
    // the block sets User.
    const Span own = block.values < 0 ? Span() : m_blockValues.at(block.values).*field;
    return own.isPresent() ? own : m_defaults.*field;
}

std::optional<QString> SSHConfigParseResult::value(qsizetype entry, Span Values::*field) const
{
    const Span span = valueSpan(entry, field);
    return span.isPresent() ? std::optional<QString>(text(span)) : std::nullopt;
}

const SSHConfigParseResult::Block &SSHConfigParseResult::entryBlock(qsizetype entry) const
{
    // The last block whose first alias is at or before the entry.
    const auto after = std::upper_bound(m_entryBlocks.cbegin(), m_entryBlocks.cend(), entry,
                                        [](qsizetype e, const Block &block) { return e < block.firstAlias; });
    return *(after - 1);
}

QList<SSHConfigUnsupportedDirective> SSHConfigParseResult::directives(DirectiveRange range) const
{
    QList<SSHConfigUnsupportedDirective> lines;
    // A range is a contiguous run of directive indices.
    for (qsizetype index = range.first; index < range.first + range.count; ++index)
        lines << directive(index);
    return lines;
}
