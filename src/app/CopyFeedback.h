#pragma once

#include "common/TerminalRepeatScheduler.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Copies a public-key line to the clipboard and remembers whose line it was,
// so that its button can say "Copied". The mark lasts until 2 s after the
// latest copy: each copy restarts the wait, so an earlier copy's wait never
// ends a later one's mark.
class CopyFeedback
{
public:
    static constexpr std::chrono::milliseconds shownFor{2000};

    // `changed` runs whenever copiedKey() changes.
    CopyFeedback(TerminalRepeatScheduler &scheduler, std::function<void()> changed);

    // Puts `text` on the clipboard exactly as given and marks `key`.
    void copy(const QString &key, const QString &text);
    // The key of the latest copy, or empty once its mark has run out.
    const QString &copiedKey() const { return m_copiedKey; }

private:
    void setCopiedKey(const QString &key);

    TerminalRepeatScheduler &m_scheduler;
    std::function<void()> m_changed;
    QString m_copiedKey;
    std::unique_ptr<QObject> m_reset;
};
