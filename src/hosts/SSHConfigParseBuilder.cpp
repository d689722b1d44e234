/*
 * Builds the compact parse result one line at a time. Every kept string (aliases, wildcards,
 * values, not-applied lines) is appended to one shared text buffer and referred to by start and
 * length spans. takeToken turns the first token into the keyword; a Host token closes the open
 * block and opens a new one, and later tokens become patterns or argument text. At the end of a
 * line, a Host line is classified as an entries, defaults or wildcard-only block; any other line
 * is applied to the open section's values or recorded. finish closes the last block and belongs
 * after the last line.
 */
#include "hosts/SSHConfigParseBuilder.h"

#include "hosts/HostEditorModel.h"
#include "stores/HostStore.h"

#include <utility>
#include "hosts/SSHConfigParser.h"

// m_lineStart marks where this line's text begins in the buffer, so a dropped or recorded line can
// be cut back or measured from there.
void SSHConfigParseBuilder::readLine(QStringView line, qsizetype lineNumber)
{
    m_lineNumber = qint32(lineNumber);
    m_tokenCount = 0;
    m_firstArgument.reset();
    m_lineStart = qint32(m_result.m_text.size());
    m_keywordLength = 0;
    SSHConfigParser::tokenize(line, [this](QStringView token) { takeToken(token); });
    // A line of nothing but an empty pair of quotes has no token.
    if (m_tokenCount == 0)
        return;
    // A Host line's patterns were already filed token by token; only its block kind is left to
    // settle.
    if (m_keyword == Keyword::Host)
        finishHostLine();
    else
        finishDirectiveLine();
}

SSHConfigParseBuilder::SSHConfigParseBuilder(qsizetype textSize)
{
    // Tokens never take more room than the text they come from.
    m_result.m_text.reserve(textSize);
}

SSHConfigParseResult SSHConfigParseBuilder::finish()
{
    // The last block is still open. With no Host line at all, closing it makes the global values
    // the defaults.
    closeBlock();
    // Every entry inherits the global not-applied lines, as well as those of the defaults blocks
    // counted in closeBlock: 2 global and 3 under "Host *" give 5.
    m_result.m_inheritedDirectiveCount += m_result.m_globalDirectiveCount;
    // What the lists grew by beyond their use.
    m_result.m_text.squeeze();
    m_result.m_aliases.squeeze();
    m_result.m_wildcards.squeeze();
    m_result.m_entryBlocks.squeeze();
    m_result.m_skippedBlocks.squeeze();
    m_result.m_blockValues.squeeze();
    m_result.m_directives.squeeze();
    m_result.m_matchDirectives.squeeze();
    return std::move(m_result);
}

SSHConfigParseBuilder::Keyword SSHConfigParseBuilder::keywordOf(QStringView token)
{
    // Any other keyword is Other. It is recorded as not supported unless it sits in a Match
    // section or a wildcard-only block.
    static constexpr std::pair<QStringView, Keyword> known[] = {
        {u"host", Keyword::Host},         {u"match", Keyword::Match},
        {u"hostname", Keyword::HostName}, {u"user", Keyword::User},
        {u"port", Keyword::Port},         {u"identityfile", Keyword::IdentityFile},
        {u"proxyjump", Keyword::ProxyJump},
    };
    // Qt's case folding is locale-free: "IDENTITYFILE" reads the same under
    // Turkish rules.
    for (const auto &[name, keyword] : known) {
        if (token.compare(name, Qt::CaseInsensitive) == 0)
            return keyword;
    }
    return Keyword::Other;
}

void SSHConfigParseBuilder::takeToken(QStringView token)
{
    // Token 0 is the keyword and token 1 the first argument.
    const qsizetype index = m_tokenCount++;
    if (index == 0) {
        m_keyword = keywordOf(token);
        // The previous block closes before this line's patterns are added, so the patterns land in
        // the new block's ranges.
        if (m_keyword == Keyword::Host) {
            closeBlock();
            openBlock();
            return;
        }
        // A Match line and those after it, up to the next Host line, apply
        // to nothing.
        if (m_keyword == Keyword::Match)
            m_inMatch = true;
        // Kept with the arguments in case the line is not applied.
        m_keywordLength = append(token).length;
        return;
    }
    // Every later token of a Host line is a pattern, never argument text.
    if (m_keyword == Keyword::Host) {
        addPattern(token);
        return;
    }
    // The first argument is also kept trimmed on its own for the value. In the buffer, "Port 22 x"
    // becomes "Port" then "22" then " x", so "Port22 x" with a keyword length of 4.
    if (index == 1)
        m_firstArgument = token.trimmed().toString();
    else
        append(u" ");
    append(token);
}

void SSHConfigParseBuilder::openBlock()
{
    // The ranges start at the current ends of the alias, wildcard and directive lists, so the
    // counts raised later describe contiguous slices.
    Block block;
    block.lineNumber = m_lineNumber;
    block.firstAlias = qint32(m_result.m_aliases.size());
    block.firstWildcard = qint32(m_result.m_wildcards.size());
    block.firstDirective = qint32(m_result.m_directives.size());
    m_block = block;
    // A new block starts without values and ends any Match section.
    m_values = {};
    m_inMatch = false;
}

void SSHConfigParseBuilder::addPattern(QStringView pattern)
{
    // Each pattern is stored in the text once, then filed as an alias or a wildcard.
    const Span span = append(pattern);
    if (SSHConfigParser::isWildcardPattern(pattern)) {
        m_result.m_wildcards << span;
        ++m_block->wildcardCount;
    } else {
        m_result.m_aliases << span;
        ++m_block->aliasCount;
    }
}

void SSHConfigParseBuilder::finishHostLine()
{
    // Only "Host *" alone (no alias and a single wildcard that is exactly "*") is a defaults
    // block. "Host web*" or "Host * ?x" is wildcard-only.
    const bool starOnly = m_block->aliasCount == 0 && m_block->wildcardCount == 1
                          && m_result.m_text.at(m_result.m_wildcards.constLast().start) == u'*'
                          && m_result.m_wildcards.constLast().length == 1;
    m_blockKind = m_block->aliasCount > 0 ? BlockKind::Entries : starOnly ? BlockKind::Defaults
                                                                          : BlockKind::WildcardsOnly;
    // Kept on the block so the result can later give the matching skip reason.
    m_block->isDefaults = m_blockKind == BlockKind::Defaults;
}

void SSHConfigParseBuilder::finishDirectiveLine()
{
    // Checked first, so every line after Match, including the Match line itself, is recorded with
    // the Match reason whatever block is open.
    if (m_inMatch) {
        m_result.m_matchDirectives << qint32(record(Reason::MatchBlock));
        return;
    }
    // What a wildcard-only block sets applies to nothing and is reported
    // nowhere.
    if (m_block && m_blockKind == BlockKind::WildcardsOnly) {
        // Cuts the line's keyword and arguments back out of the buffer.
        dropLineText();
        return;
    }
    switch (m_keyword) {
    case Keyword::HostName:
        applyTextValue(&Values::hostname);
        return;
    case Keyword::User:
        applyTextValue(&Values::username);
        return;
    case Keyword::IdentityFile:
        applyTextValue(&Values::identityFile);
        return;
    case Keyword::ProxyJump:
        applyTextValue(&Values::proxyJump);
        return;
    case Keyword::Port:
        applyPort();
        return;
    // Match lines are taken by the Match branch above, and Host lines never reach this function.
    case Keyword::Host:
    case Keyword::Match:
    case Keyword::Other:
        break;
    }
    // Any other keyword keeps its line text as a not-supported record.
    record(Reason::NotSupported);
}

void SSHConfigParseBuilder::applyTextValue(Span Values::*field)
{
    // The line text is dropped first and then only the first argument is appended, so the span
    // points at its own copy. A missing or empty argument takes back an earlier value.
    dropLineText();
    const bool usable = m_firstArgument && !m_firstArgument->isEmpty();
    m_values.*field = usable ? append(*m_firstArgument) : Span();
}

void SSHConfigParseBuilder::applyPort()
{
    // The same number rule as the host editor's port field; anything else
    // keeps the earlier port and is reported.
    if (!m_firstArgument || !HostEditorModel::isValidPort(*m_firstArgument)) {
        // The line text stays as an invalid-port record; m_values.port keeps its earlier number.
        record(Reason::InvalidPort);
        return;
    }
    dropLineText();
    // 0 stands for no port in Values, as closeBlock and the result's port() test it.
    m_values.port = qint32(*HostEditorModel::parsedPort(*m_firstArgument));
}

qsizetype SSHConfigParseBuilder::record(Reason reason)
{
    // Everything appended since the line start, minus the keyword: for "Port22 x" that is 8 - 4 =
    // 4.
    const qint32 valueLength = qint32(m_result.m_text.size()) - m_lineStart - m_keywordLength;
    m_result.m_directives.append({m_lineStart, m_keywordLength, valueLength, m_lineNumber, reason});
    // Lines in a Match section count toward no block and not toward the global section, so no
    // entry inherits them; only m_matchDirectives lists them.
    if (!m_inMatch) {
        if (m_block)
            ++m_block->directiveCount;
        else
            ++m_result.m_globalDirectiveCount;
    }
    // The index of the new record.
    return m_result.m_directives.size() - 1;
}

void SSHConfigParseBuilder::dropLineText()
{
    // The current line's text is always at the end of the buffer, so truncating removes exactly
    // that text.
    m_result.m_text.truncate(m_lineStart);
}

void SSHConfigParseBuilder::closeBlock()
{
    // The global section ends: its values are the first defaults.
    if (!m_block) {
        m_result.m_defaults = m_values;
        return;
    }
    // A port of 0 means unset. A block holding no value gets no slot in m_blockValues, and the
    // result then falls back to the defaults.
    const bool holdsValues = m_values.hostname.isPresent() || m_values.username.isPresent() || m_values.port != 0
                             || m_values.identityFile.isPresent() || m_values.proxyJump.isPresent();
    switch (m_blockKind) {
    case BlockKind::Entries:
        if (holdsValues) {
            m_block->values = qint32(m_result.m_blockValues.size());
            m_result.m_blockValues << m_values;
        }
        m_result.m_entryBlocks << *m_block;
        break;
    case BlockKind::Defaults: {
        // A later defaults block wins over an earlier one and over the
        // global section.
        Values &defaults = m_result.m_defaults;
        // Overwrites field by field: a later "Host *" setting only User keeps the earlier HostName
        // default.
        for (Span Values::*field : {&Values::hostname, &Values::username, &Values::identityFile, &Values::proxyJump}) {
            if ((m_values.*field).isPresent())
                defaults.*field = m_values.*field;
        }
        if (m_values.port != 0)
            defaults.port = m_values.port;
        // Its not-applied lines are inherited by every entry. A wildcard-only block records none,
        // since its lines were dropped.
        m_result.m_inheritedDirectiveCount += m_block->directiveCount;
        m_result.m_skippedBlocks << *m_block;
        break;
    }
    case BlockKind::WildcardsOnly:
        m_result.m_skippedBlocks << *m_block;
        break;
    }
    // Back to no open block until the next Host line.
    m_block.reset();
}

SSHConfigParseBuilder::Span SSHConfigParseBuilder::append(QStringView text)
{
    // Spans are qint32 offsets into m_result.m_text.
    const Span span{qint32(m_result.m_text.size()), qint32(text.size())};
    m_result.m_text += text;
    return span;
}
