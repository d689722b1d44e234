#pragma once

#include <QString>
#include <QStringList>

// While it lives, the system's fixed-width font (the one the terminal draws
// with) is drawn in `family`, whatever font the machine prefers for it
// (fontconfig's "monospace"): a test that judges the pixels of drawn glyphs
// holds for the font it was written against. The family must be installed;
// isInUse() says whether it is.
class PinnedFixedFont
{
public:
    explicit PinnedFixedFont(QString family);
    ~PinnedFixedFont();
    PinnedFixedFont(const PinnedFixedFont &) = delete;
    PinnedFixedFont &operator=(const PinnedFixedFont &) = delete;

    bool isInUse() const;

private:
    const QString m_family;
    // The name the system gives its fixed-width font, and what it stood
    // for before.
    const QString m_systemName;
    const QStringList m_earlierSubstitutes;
};
