#pragma once

#include <QString>

// Outside text (a server's listing, a synced record, a file name) shown as
// data: nothing in it may move the cursor, break a line, restyle or reverse
// what is drawn around it.
namespace VisibleText {

// Whether a character is one that visible() writes out: C0 and C1 controls,
// DEL, the bidirectional formatting marks (embeddings, overrides, isolates,
// LRM/RLM/ALM) and the line and paragraph separators.
bool isHidden(char32_t codePoint);

// The text with every hidden character written out: C0 controls and DEL in
// caret notation ("^U", "^?"), the others as "\u" and four hex digits
// ("\u202E"). Everything else, right-to-left letters included, stays.
QString visible(const QString &text);
// visible() for text of several lines (a snippet's commands): tabs and line
// breaks (LF, CR) stay as they are.
QString visibleLines(const QString &text);

// visible() for a name shown on its own (a row, a crumb, a title): an empty
// name shows as two quotation marks with nothing between them, never as a
// blank.
QString name(const QString &text);

// visible() inside a first-strong isolate (FSI ... PDI), so that right-to-left
// letters in the text order only themselves, never the text around it.
QString isolated(const QString &text);

// isolated() in curly quotation marks, as a sentence names a host or a file.
QString quoted(const QString &text);

} // namespace VisibleText
