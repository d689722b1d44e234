/*
 * Turns config text into a parse result: parse() cuts it into lines, drops each line's comment and
 * outer white space, and passes the non-empty lines with their 1-based numbers to
 * SSHConfigParseBuilder, whose finish() returns the result. stripComment() and tokenize() read
 * quotes and backslashes the same way, so a "#" that is quoted or escaped stays in the token.
 */
#include "hosts/SSHConfigParser.h"

#include "hosts/SSHConfigParseBuilder.h"

namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

SSHConfigParseResult SSHConfigParser::parse(const QString &text)
{
    SSHConfigParseBuilder builder(text.size());
    const QStringView all(text);
    qsizetype lineNumber = 0;
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        ++lineNumber;
        // Trimming also takes the CR of a CRLF line ending.
        const QStringView line = stripComment(all.sliced(start, end - start)).trimmed();
        start = end + 1;
        // Blank and comment-only lines are skipped but still counted, so the numbers match the
        // file.
        if (!line.isEmpty())
            builder.readLine(line, lineNumber);
    }
    return builder.finish();
}

QStringView SSHConfigParser::stripComment(QStringView line)
{
    QChar quote;
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The escape test comes first, so a backslash also escapes inside quotes and an escaped
        // quote opens nothing; a quote of the other kind inside quotes matches no branch.
        if (escaped)
            escaped = false;
        else if (c == u'\\')
            escaped = true;
        else if (isQuote(c) && quote.isNull())
            quote = c;
        else if (c == quote)
            quote = QChar();
        else if (c == u'#' && quote.isNull())
            return line.first(i);
    }
    return line;
}

void SSHConfigParser::tokenize(QStringView line, const std::function<void(QStringView)> &take)
{
    // Keyword: the first token, which white space or "=" ends. Separator: the
    // white space and at most one "=" before the first argument.
    enum class Phase { Keyword, Separator, Arguments };
    Phase phase = Phase::Keyword;
    bool equalsSeen = false;
    QString token;
    QChar quote;
    bool escaped = false;
    const auto finishToken = [&] {
        if (!token.isEmpty())
            take(token);
        // Keeps the buffer for the next token.
        token.resize(0);
    };
    for (const QChar c : line) {
        if (phase == Phase::Separator) {
            if (c.isSpace())
                continue;
            // Only one "=" counts as the separator: "Port = =22" gives the argument "=22".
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
            // An empty token means nothing has been read yet, so a leading "=" is dropped and the
            // keyword goes on.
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
}

bool SSHConfigParser::isWildcardPattern(QStringView pattern)
{
    if (pattern.startsWith(u'!'))
        return true;
    for (const QChar c : pattern) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']')
            return true;
    }
    return false;
}

QString SSHConfigParser::expandHostName(QStringView value, QStringView alias)
{
    if (!value.contains(u'%'))
        return value.toString();
    // Example: a 3,000-character alias and "%h.%h" give a bound of 4,096, which the second "%h"
    // passes, so the value comes back unchanged.
    const qsizetype bound = std::max(maximumExpandedHostName, value.size() + alias.size());
    QString expanded;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A "%" in the last place has no token and, like "%p", falls to the else branch and is
        // copied.
        const QChar token = value.at(i) == u'%' && i + 1 < value.size() ? value.at(i + 1) : QChar();
        if (token == u'h') {
            expanded += alias;
        } else if (token == u'%') {
            expanded += u'%';
        } else {
            expanded += value.at(i);
            continue;
        }
        ++i;
        if (expanded.size() > bound)
            return value.toString();
    }
    return expanded;
}
