#include "terminal/TerminalSearchMatch.h"

#include "common/TextFolding.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {

// A line folded for matching, with the grapheme that starts at each offset of
// the folded text (-1 inside a grapheme's folded form).
struct FoldedLine
{
    QString text;
    std::vector<int> graphemeAt;
};

bool isAscii(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

FoldedLine foldLine(const QString &line)
{
    FoldedLine folded;
    if (isAscii(line)) {
        // The common case, kept cheap: ASCII folds to lower case, one
        // character per grapheme.
        folded.text = line.toLower();
        folded.graphemeAt.resize(size_t(line.size()) + 1);
        for (int i = 0; i <= line.size(); ++i)
            folded.graphemeAt[size_t(i)] = i;
        return folded;
    }
    // Folding each grapheme on its own keeps its folded form (which may be
    // longer or shorter) attached to its position in the line.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;
    int grapheme = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        folded.graphemeAt.resize(size_t(folded.text.size()) + 1, -1);
        folded.graphemeAt[size_t(folded.text.size())] = grapheme++;
        folded.text += TextFolding::folded(line.sliced(start, end - start));
        start = end;
    }
    folded.graphemeAt.resize(size_t(folded.text.size()) + 1, -1);
    folded.graphemeAt[size_t(folded.text.size())] = grapheme;
    return folded;
}

} // namespace

QList<TerminalSearchMatch> TerminalSearchMatch::collect(const QStringList &lines, const QString &term)
{
    QList<TerminalSearchMatch> matches;
    const QString needle = TextFolding::folded(term);
    if (needle.isEmpty())
        return matches;
    for (int row = 0; row < lines.size(); ++row) {
        if (lines[row].isEmpty())
            continue;
        const FoldedLine line = foldLine(lines[row]);
        qsizetype from = 0;
        qsizetype hit;
        while ((hit = line.text.indexOf(needle, from)) >= 0) {
            const int first = line.graphemeAt[size_t(hit)];
            const int end = line.graphemeAt[size_t(hit + needle.size())];
            // A hit that starts or ends inside one grapheme's folded form (a
            // part of "ß" folded to "ss") is not an occurrence of the term.
            if (first < 0 || end < 0) {
                from = hit + 1;
                continue;
            }
            matches.append({row, first, end - first});
            from = hit + needle.size();
        }
    }
    return matches;
}
