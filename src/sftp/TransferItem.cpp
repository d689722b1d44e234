/*
 * Updates and reads one transfer's counters: progress fractions become byte counts against the
 * known size, a download may outrun that size, and completion records the final size and the local
 * file.
 */
#include "sftp/TransferItem.h"

#include "platform/ByteCountText.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

bool TransferItem::isExportable() const
{
    return direction == TransferDirection::Download && state.kind() == TransferState::Kind::Completed
        && completedFileURL.has_value();
}

QString TransferItem::sizeText() const
{
    // Checked before the size tests, since once past the size the "x of y" form would read
    // backwards.
    if (isPastAnnouncedSize())
        return byteCountText(transferredBytes) + u" received"_s;
    if (!bytes || *bytes == 0)
        return {};
    // Zero moved bytes, or all of them, shows just the size.
    if (transferredBytes > 0 && transferredBytes < *bytes)
        return byteCountText(transferredBytes) + u" of "_s + byteCountText(*bytes);
    return byteCountText(*bytes);
}

bool TransferItem::isPastAnnouncedSize() const
{
    return direction == TransferDirection::Download && bytes && transferredBytes > *bytes;
}

void TransferItem::markDownloadCompleted(quint64 size, const QUrl &fileURL)
{
    state = TransferState::Kind::Completed;
    progress = 1;
    if (!bytes)
        bytes = size;
    transferredBytes = size;
    localPath = fileURL.toLocalFile();
    completedFileURL = fileURL;
}

void TransferItem::setProgress(double fraction)
{
    // The product is truncated: 0.5 of 1001 bytes gives 500; without a size only the fraction
    // changes.
    progress = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (bytes)
        transferredBytes = quint64(progress * double(*bytes));
}

void TransferItem::setDownloadProgress(double fraction, quint64 received)
{
    setProgress(fraction);
    if (bytes && received > *bytes)
        transferredBytes = received;
}
