#pragma once

#include <QCollatorSortKey>
#include <QString>

#include <optional>

// A text's place in the order of TextFolding::compareLocalizedCaseInsensitive,
// made once, for sorting many texts: comparing two keys costs far less than
// collating the two texts afresh at every comparison.
class LocalizedSortKey
{
public:
    explicit LocalizedSortKey(const QString &text);

    // Negative, zero or positive like strcmp.
    int compare(const LocalizedSortKey &other) const;

private:
    // The collator's own key. In the C locale Qt's keys keep case while its
    // comparison ignores it, so there the case-folded text is the key.
    std::optional<QCollatorSortKey> m_collated;
    QString m_folded;
};
