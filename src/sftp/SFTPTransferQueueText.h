#pragma once

#include "sftp/TransferItem.h"
#include "sftp/TransferState.h"

#include <QList>
#include <QString>

#include <optional>

// The texts of the transfer queue's banner and rows. Parts of a text are
// joined by " · "; counts are plain decimal numbers.
namespace SFTPTransferQueueText {

// "Queued", "Preparing", "Running", "Cancelling", "Complete", "Cancelled",
// "Failed".
QString stateLabel(const TransferState &state);

// "Downloading name" or "Uploading name" for the active item; without one,
// how many items have yet to run, or when none has, how the queue ended
// ("Transfer failed" when each item failed).
QString bannerTitle(const std::optional<TransferItem> &active, const QList<TransferItem> &queue);
// No item active, and every item finished by failing.
bool onlyFailures(const std::optional<TransferItem> &active, const QList<TransferItem> &queue);
// The active item's state, size and how many of the queue's items wait;
// without one, how many completed, were cancelled and failed (each told
// apart), with a pointer to the queue sheet.
QString bannerSubtitle(const std::optional<TransferItem> &active, const QList<TransferItem> &queue);

// A queue row's second line: direction and state, size, and the file's
// path on the server (a download's local copy has a private cache name).
QString rowDetail(const TransferItem &item);

} // namespace SFTPTransferQueueText
