/*
 * Turns transfer states and items into the state labels, the banner's title and subtitle, and each
 * row's detail. Parts are joined with a middle dot. Empty parts are dropped first, so an unknown
 * size or a zero count leaves no doubled separator.
 */
#include "sftp/SFTPTransferQueueText.h"

#include "common/VisibleText.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString separator = u" \u00B7 "_s;

QString joined(QStringList parts)
{
    parts.removeAll(QString());
    return parts.join(separator);
}

} // namespace

namespace SFTPTransferQueueText {

QString stateLabel(const TransferState &state)
{
    switch (state.kind()) {
    case TransferState::Kind::Queued:
        return u"Queued"_s;
    case TransferState::Kind::Preparing:
        return u"Preparing"_s;
    case TransferState::Kind::Running:
        return u"Running"_s;
    case TransferState::Kind::Cancelling:
        return u"Cancelling"_s;
    case TransferState::Kind::Completed:
        return u"Complete"_s;
    case TransferState::Kind::Cancelled:
        return u"Cancelled"_s;
    case TransferState::Kind::Failed:
        return u"Failed"_s;
    }
    // Reached only for a kind outside the listed cases, which gives an empty label.
    return {};
}

bool onlyFailures(const std::optional<TransferItem> &active, const QList<TransferItem> &queue)
{
    return !active && !queue.isEmpty() && std::ranges::all_of(queue, [](const TransferItem &item) {
        return item.state.kind() == TransferState::Kind::Failed;
    });
}

QString bannerTitle(const std::optional<TransferItem> &active, const QList<TransferItem> &queue)
{
    // A transfer under way names its file in the title.
    if (active)
        return (active->direction == TransferDirection::Download ? u"Downloading "_s : u"Uploading "_s)
            + VisibleText::isolated(VisibleText::name(active->filename));
    const auto totalCount = int(queue.size());
    // Checked before the finished count, so a queue of only failures gets its own title.
    if (onlyFailures(active, queue))
        return totalCount == 1 ? u"Transfer failed"_s : u"Transfers failed"_s;
    const auto finishedCount =
        int(std::ranges::count_if(queue, [](const TransferItem &item) { return item.state.isFinished(); }));
    if (finishedCount == totalCount)
        return finishedCount == 1 ? u"Transfer finished"_s : u"Transfers finished"_s;
    // Only what has yet to run is queued; the subtitle counts the finished.
    const int waitingCount = totalCount - finishedCount;
    // For example, five items with two finished give "3 transfers queued".
    if (waitingCount == 1)
        return u"Transfer queued"_s;
    return QString::number(waitingCount) + u" transfers queued"_s;
}

QString bannerSubtitle(const std::optional<TransferItem> &active, const QList<TransferItem> &queue)
{
    const auto count = [&queue](TransferState::Kind kind) {
        return int(std::ranges::count_if(queue, [kind](const TransferItem &item) { return item.state.kind() == kind; }));
    };
    // A count with its word, or nothing for none.
    const auto counted = [](int count, const QString &word) {
        return count > 0 ? QString::number(count) + u' ' + word : QString();
    };
    // While one transfer runs, this shows its state, its size text and how many still wait.
    // Otherwise it shows the completed, cancelled and failed counts and a pointer to the queue.
    if (active)
        return joined({stateLabel(active->state), active->sizeText(),
                       counted(count(TransferState::Kind::Queued), u"waiting"_s)});
    return joined({counted(count(TransferState::Kind::Completed), u"complete"_s),
                   counted(count(TransferState::Kind::Cancelled), u"cancelled"_s),
                   counted(count(TransferState::Kind::Failed), u"failed"_s), u"Open Queue for details"_s});
}

QString rowDetail(const TransferItem &item)
{
    const bool isDownload = item.direction == TransferDirection::Download;
    // Direction and state form one part that is never empty; an empty size text drops out, leaving
    // the direction, state and remote path.
    return joined({(isDownload ? u"Download"_s : u"Upload"_s) + separator + stateLabel(item.state), item.sizeText(),
                   VisibleText::isolated(QString::fromUtf8(item.remotePath))});
}

} // namespace SFTPTransferQueueText
