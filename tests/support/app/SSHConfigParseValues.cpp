/*
 * Copies every record out of a parse result's index-based accessors into plain lists, so tests can
 * compare whole results with ==.
 */
#include "support/app/SSHConfigParseValues.h"

SSHConfigParseValues SSHConfigParseValues::of(const SSHConfigParseResult &result)
{
    SSHConfigParseValues values;
    for (qsizetype entry = 0; entry < result.entryCount(); ++entry)
        values.entries << result.entry(entry);
    for (qsizetype block = 0; block < result.skippedHostBlockCount(); ++block)
        values.skippedHostBlocks << result.skippedHostBlock(block);
    const SSHConfigParseResult::DirectiveRange global = result.globalDirectives();
    // Global directives are one contiguous run of the directive table; e.g. first 2 and count 3
    // copy directives 2, 3 and 4.
    for (qsizetype directive = global.first; directive < global.first + global.count; ++directive)
        values.globalUnsupportedDirectives << result.directive(directive);
    // Match-block directives are kept as indices into the same table, so each one is looked up
    // through it.
    for (qsizetype index = 0; index < result.matchDirectiveCount(); ++index)
        values.matchBlockDirectives << result.directive(result.matchDirective(index));
    return values;
}
