#include "sftp/TransferItem.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString byteCount(quint64 bytes)
{
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    return QLocale().formattedDataSize(qint64(std::min(bytes, largest)), 1, QLocale::DataSizeSIFormat);
}

} // namespace

bool TransferItem::isExportable() const
{
    return direction == TransferDirection::Download && state.kind() == TransferState::Kind::Completed
        && completedFileURL.has_value();
}

QString TransferItem::sizeText() const
{
    if (!bytes || *bytes == 0)
        return {};
    if (transferredBytes > 0 && transferredBytes < *bytes)
        return byteCount(transferredBytes) + u" of "_s + byteCount(*bytes);
    return byteCount(*bytes);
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
    progress = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (bytes)
        transferredBytes = quint64(progress * double(*bytes));
}
