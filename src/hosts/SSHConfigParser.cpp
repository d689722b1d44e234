#include "hosts/SSHConfigParser.h"

#include "hosts/SSHConfigHostBlock.h"
#include "model/StringExtensions.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool isKeyword(const QString &token, QStringView name)
{
    return token.compare(name, Qt::CaseInsensitive) == 0;
}

// The sections as the lines are read: the global section until the first
// Host line, then Host blocks; a Match line starts a stretch that belongs to
// nothing until the next Host line.
struct Sections
{
    SSHConfigOptions global;
    QList<SSHConfigHostBlock> blocks;
    QList<SSHConfigUnsupportedDirective> matchBlockDirectives;
    bool inMatchBlock = false;

    void read(const QStringList &tokens, qsizetype lineNumber)
    {
        const QString &keyword = tokens.first();
        const QStringList arguments = tokens.mid(1);
        if (isKeyword(keyword, u"host")) {
            blocks.append({arguments, lineNumber, {}});
            inMatchBlock = false;
            return;
        }
        if (isKeyword(keyword, u"match"))
            inMatchBlock = true;
        if (inMatchBlock) {
            matchBlockDirectives.append({keyword, arguments.join(u' '), lineNumber,
                                         SSHConfigUnsupportedDirective::matchBlockReason()});
            return;
        }
        (blocks.isEmpty() ? global : blocks.last().options).apply(keyword, arguments, lineNumber);
    }

    // The global section, then every defaults block in file order.
    SSHConfigOptions defaults() const
    {
        SSHConfigOptions result = global;
        for (const SSHConfigHostBlock &block : blocks) {
            if (!block.isDefaultsBlock())
                continue;
            result.overrideValuesWith(block.options);
            result.unsupportedDirectives += block.options.unsupportedDirectives;
        }
        return result;
    }
};

void addBlock(SSHConfigParseResult &result, const SSHConfigHostBlock &block, const SSHConfigOptions &defaults)
{
    if (block.isDefaultsBlock()) {
        result.skippedHostBlocks.append({block.patterns, block.lineNumber, SSHConfigSkippedHostBlock::defaultsReason()});
        return;
    }
    QStringList aliases;
    QStringList notes;
    for (const QString &pattern : block.patterns) {
        if (SSHConfigHostBlock::isWildcardPattern(pattern))
            notes.append(u"Ignored wildcard host pattern '"_s + pattern + u"' in this block."_s);
        else
            aliases.append(pattern);
    }
    if (aliases.isEmpty()) {
        result.skippedHostBlocks.append(
            {block.patterns, block.lineNumber, SSHConfigSkippedHostBlock::wildcardOnlyReason()});
        return;
    }
    SSHConfigOptions effective = defaults;
    effective.overrideValuesWith(block.options);
    for (const QString &alias : std::as_const(aliases)) {
        result.entries.append({alias, effective.hostname, effective.username, effective.port, effective.identityFile,
                               effective.proxyJump, defaults.unsupportedDirectives,
                               block.options.unsupportedDirectives, notes, block.lineNumber});
    }
}

} // namespace

SSHConfigParseResult SSHConfigParser::parse(const QString &text)
{
    Sections sections;
    const QStringView all(text);
    qsizetype lineNumber = 0;
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        ++lineNumber;
        // Trimming also takes the CR of a CRLF line ending.
        const QString line = stripComment(all.sliced(start, end - start)).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        const QStringList tokens = tokenize(line);
        if (!tokens.isEmpty())
            sections.read(tokens, lineNumber);
    }

    SSHConfigParseResult result;
    const SSHConfigOptions defaults = sections.defaults();
    for (const SSHConfigHostBlock &block : std::as_const(sections.blocks))
        addBlock(result, block, defaults);
    result.globalUnsupportedDirectives = sections.global.unsupportedDirectives;
    result.matchBlockDirectives = std::move(sections.matchBlockDirectives);
    return result;
}

QString SSHConfigParser::stripComment(QStringView line)
{
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (escaped)
            escaped = false;
        else if (c == u'\\')
            escaped = true;
        else if (isQuote(c) && quote.isNull())
            quote = c;
        else if (c == quote)
            quote = QChar();
        else if (c == u'#' && quote.isNull())
            return line.first(i).toString();
    }
    return line.toString();
}

QStringList SSHConfigParser::tokenize(QStringView line)
{
    // Keyword: the first token, which white space or "=" ends. Separator: the
    // white space and at most one "=" before the first argument.
    enum class Phase { Keyword, Separator, Arguments };
    Phase phase = Phase::Keyword;
    bool equalsSeen = false;
    QStringList tokens;
    QString token;
    QChar quote;
    bool escaped = false;
    const auto finishToken = [&] {
        if (!token.isEmpty())
            tokens.append(std::exchange(token, QString()));
    };
    for (const QChar c : line) {
        if (phase == Phase::Separator) {
            if (c.isSpace())
                continue;
            if (c == u'=' && !equalsSeen) {
                equalsSeen = true;
                continue;
            }
            phase = Phase::Arguments;
        }
        if (escaped) {
            token += c;
            escaped = false;
        } else if (c == u'\\') {
            escaped = true;
        } else if (isQuote(c) && (quote.isNull() || quote == c)) {
            quote = quote.isNull() ? c : QChar();
        } else if (!quote.isNull()) {
            token += c;
        } else if (phase == Phase::Keyword && (c.isSpace() || c == u'=')) {
            if (!token.isEmpty()) {
                finishToken();
                phase = Phase::Separator;
                equalsSeen = c == u'=';
            }
        } else if (c.isSpace()) {
            finishToken();
        } else {
            token += c;
        }
    }
    if (escaped)
        token += u'\\';
    finishToken();
    return tokens;
}

std::optional<QString> SSHConfigParser::firstArgument(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    return trimmedNonEmpty(arguments.first());
}
