/*
 * Turns the store keeper's reports into a queue of messages for one alert: files set aside on
 * reading, and saves that failed. Counts per kind choose the alert's title. Dismissing empties the
 * queue, while counters in the keeper and here keep each report from being queued twice.
 */
#include "app/StoreNotices.h"

#include "platform/StoreKeeper.h"
#include "stores/StoreProblemText.h"

StoreNotices::StoreNotices(StoreKeeper *keeper, QObject *parent)
    : QObject(parent)
    , m_keeper(keeper)
{
    connect(keeper, &StoreKeeper::setAsideReported, this, &StoreNotices::takeNewNotices);
    connect(keeper, &StoreKeeper::unsavedChanged, this, &StoreNotices::takeNewNotices);
    connect(keeper, &StoreKeeper::unsavedChanged, this, &StoreNotices::unsavedChanged);
    // What the stores met as they started, before this model was made.
    takeNewNotices();
}

QString StoreNotices::title() const
{
    // Only failed saves, or nothing pending, gives the save title; set-aside files with repeated
    // ids count as changed, so any of them gives the mixed title.
    if (m_pendingSetAside == 0 && m_pendingChanged == 0)
        return tr("Couldn\u2019t Save Changes");
    if (m_pendingUnsaved == 0 && m_pendingChanged == 0)
        return tr("Couldn\u2019t Read Saved Data");
    return tr("Saved Data");
}

bool StoreNotices::hasUnsavedChanges() const
{
    return m_keeper && !m_keeper->unsaved().isEmpty();
}

QString StoreNotices::unsavedMessage() const
{
    return m_keeper ? StoreProblemText::unsavedAtQuit(m_keeper->unsaved()) : QString();
}

void StoreNotices::dismiss()
{
    // Nothing pending means no signal; m_toldSetAside is kept, so dismissed reports are not queued
    // again.
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    m_pendingSetAside = 0;
    m_pendingChanged = 0;
    m_pendingUnsaved = 0;
    Q_EMIT messageChanged();
}

bool StoreNotices::saveBeforeQuit()
{
    // Without a keeper there is nothing to save, so quitting goes ahead.
    return !m_keeper || m_keeper->retryUnsaved();
}

void StoreNotices::takeNewNotices()
{
    if (!m_keeper)
        return;
    const qsizetype before = m_pending.size();
    const QList<StoreSetAside> setAside = m_keeper->setAsideFiles();
    // Only entries past those already taken are queued, resuming from the count kept in
    // m_toldSetAside.
    for (; m_toldSetAside < setAside.size(); ++m_toldSetAside) {
        const StoreSetAside &told = setAside.at(m_toldSetAside);
        ++(told.flaw == StoreSetAside::Flaw::repeatedIDs ? m_pendingChanged : m_pendingSetAside);
        m_pending << StoreProblemText::setAside(told);
    }
    QList<StoreWriteFailure> untold;
    for (const StoreWriteFailure &failure : m_keeper->unsaved()) {
        // The keeper records which paths were told, so each failed path is queued once across
        // calls.
        if (m_keeper->isTold(failure.path))
            continue;
        m_keeper->markTold(failure.path);
        untold << failure;
    }
    const QStringList unsaved = StoreProblemText::unsavedByReason(untold);
    m_pending << unsaved;
    // Counts messages, which unsavedByReason groups by reason, not individual failures.
    m_pendingUnsaved += int(unsaved.size());
    if (m_pending.size() != before)
        Q_EMIT messageChanged();
}
