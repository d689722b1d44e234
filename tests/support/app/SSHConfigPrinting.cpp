/*
 * GoogleTest printers for parse records, so a failed comparison shows every field rather than raw
 * bytes. The overloads nest: a whole result prints its four lists through printList, which calls
 * the overload for each item, and a skipped block prints its own directives the same way.
 */
#include "support/app/SSHConfigPrinting.h"

namespace {

// Writes " name=" and then the value, or (none) when it is empty; strings are quoted so that
// hostname="" stays distinct from hostname=(none).
template <typename T>
void printOptional(const char *name, const std::optional<T> &value, std::ostream *out)
{
    *out << ' ' << name << '=';
    if (!value)
        *out << "(none)";
    else if constexpr (std::is_same_v<T, QString>)
        *out << '"' << value->toStdString() << '"';
    else
        *out << *value;
}

// Each list gets a heading line and each item its own indented line, so an empty list shows only
// its heading.
template <typename T>
void printList(const char *name, const QList<T> &list, std::ostream *out)
{
    *out << "\n  " << name << ":";
    for (const T &item : list) {
        *out << "\n    ";
        PrintTo(item, out);
    }
}

} // namespace

void PrintTo(const SSHConfigUnsupportedDirective &directive, std::ostream *out)
{
    *out << directive.lineNumber << " [" << directive.keyword.toStdString() << "] [" << directive.value.toStdString()
         << "] " << directive.reason.toStdString();
}

void PrintTo(const SSHConfigSkippedHostBlock &block, std::ostream *out)
{
    *out << block.lineNumber << " [" << block.patterns.join(u'|').toStdString() << "] " << block.reason.toStdString();
    // The block's directives follow on the same line, each after "; ".
    for (const SSHConfigUnsupportedDirective &directive : block.unsupportedDirectives) {
        *out << "; ";
        PrintTo(directive, out);
    }
}

void PrintTo(const SSHConfigEntry &entry, std::ostream *out)
{
    *out << entry.sourceLine << " alias=\"" << entry.alias.toStdString() << '"';
    printOptional("hostname", entry.hostname, out);
    printOptional("user", entry.username, out);
    printOptional("port", entry.port, out);
    printOptional("identityFile", entry.identityFile, out);
    printOptional("proxyJump", entry.proxyJump, out);
    *out << " notes=[" << entry.notes.join(u'|').toStdString() << "] unsupported=[";
    // Inherited directives print before the entry's own, all inside one bracket, each followed by
    // "; ".
    for (const SSHConfigUnsupportedDirective &directive :
         entry.inheritedUnsupportedDirectives + entry.ownUnsupportedDirectives) {
        PrintTo(directive, out);
        *out << "; ";
    }
    *out << ']';
}

void PrintTo(const SSHConfigParseValues &result, std::ostream *out)
{
    printList("entries", result.entries, out);
    printList("skipped", result.skippedHostBlocks, out);
    printList("global", result.globalUnsupportedDirectives, out);
    printList("match", result.matchBlockDirectives, out);
}
