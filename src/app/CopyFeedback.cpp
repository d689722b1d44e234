/*
 * Writes the text to the clipboard, marks the key and asks the scheduler for a reset of the mark
 * after shownFor. Only real changes of the mark reach the callback.
 */
#include "app/CopyFeedback.h"

#include <QClipboard>
#include <QGuiApplication>

CopyFeedback::CopyFeedback(TerminalRepeatScheduler &scheduler, std::function<void()> changed)
    : m_scheduler(scheduler)
    , m_changed(std::move(changed))
{
}

void CopyFeedback::copy(const QString &key, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    setCopiedKey(key);
    // Replacing the handle cancels the previous copy's wait.
    m_reset = m_scheduler.schedule(shownFor, false, [this] { setCopiedKey({}); });
}

void CopyFeedback::setCopiedKey(const QString &key)
{
    // If the same key is copied twice in a row, the second copy does not run the callback. The
    // callback runs again only when the reset clears the mark to empty.
    if (m_copiedKey == key)
        return;
    m_copiedKey = key;
    m_changed();
}
