/*
 * Keeps TransferItem values in a list and shows them to views through roles. Each change comes
 * with the model's begin and end calls or with dataChanged, followed by countsChanged so the two
 * count properties are read again. Items are found by id with a linear search, so update does
 * nothing for an id that is gone.
 */
#include "sftp/SFTPTransferQueueModel.h"

#include "sftp/SFTPTransferQueueText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

SFTPTransferQueueModel::SFTPTransferQueueModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SFTPTransferQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SFTPTransferQueueModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TransferItem &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case DirectionRole:
        // Any direction other than Upload shows as "download".
        return item.direction == TransferDirection::Upload ? u"upload"_s : u"download"_s;
    case Qt::DisplayRole:
    case FilenameRole:
        return item.filename;
    case RemotePathRole:
        return QString::fromUtf8(item.remotePath);
    case StateRole:
        return item.state.name();
    case FailureMessageRole:
        return item.state.failureMessage();
    case ProgressRole:
        return item.progress;
    case IsPastAnnouncedSizeRole:
        return item.isPastAnnouncedSize();
    case SizeTextRole:
        return item.sizeText();
    case IsExportableRole:
        return item.isExportable();
    case CompletedFileURLRole:
        // An item with no completed file gives an empty URL rather than an invalid variant.
        return item.completedFileURL.value_or(QUrl());
    case StateLabelRole:
        return SFTPTransferQueueText::stateLabel(item.state);
    case DetailTextRole:
        return SFTPTransferQueueText::rowDetail(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> SFTPTransferQueueModel::roleNames() const
{
    return {
        {IdRole, "transferID"},
        {DirectionRole, "direction"},
        {FilenameRole, "filename"},
        {RemotePathRole, "remotePath"},
        {StateRole, "state"},
        {FailureMessageRole, "failureMessage"},
        {ProgressRole, "progress"},
        {IsPastAnnouncedSizeRole, "isPastAnnouncedSize"},
        {SizeTextRole, "sizeText"},
        {IsExportableRole, "isExportable"},
        {StateLabelRole, "stateLabel"},
        {DetailTextRole, "detailText"},
        {CompletedFileURLRole, "completedFileURL"},
    };
}

std::optional<TransferItem> SFTPTransferQueueModel::item(const QUuid &id) const
{
    const qsizetype row = indexOf(id);
    return row < 0 ? std::nullopt : std::optional<TransferItem>(m_items.at(row));
}

int SFTPTransferQueueModel::queuedTransferCount() const
{
    // Counted on each read, so the property needs no state beyond m_items.
    return int(std::ranges::count_if(
        m_items, [](const TransferItem &item) { return item.state.kind() == TransferState::Kind::Queued; }));
}

int SFTPTransferQueueModel::finishedTransferCount() const
{
    return int(std::ranges::count_if(m_items, [](const TransferItem &item) { return item.state.isFinished(); }));
}

void SFTPTransferQueueModel::append(TransferItem item)
{
    // Appended as the last row, so the first and last row are both the current size.
    beginInsertRows({}, int(m_items.size()), int(m_items.size()));
    m_items.append(std::move(item));
    endInsertRows();
    Q_EMIT countsChanged();
}

void SFTPTransferQueueModel::update(const QUuid &id, const std::function<void(TransferItem &)> &change)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return;
    // The whole row is announced as changed, since the change function may touch any field.
    change(m_items[row]);
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed);
    // Sent on each update, since a state change can move an item between queued and finished.
    Q_EMIT countsChanged();
}

void SFTPTransferQueueModel::remove(const QUuid &id)
{
    // Searches again after each removal, so every item with the id goes, not only the first.
    for (qsizetype row = indexOf(id); row >= 0; row = indexOf(id)) {
        beginRemoveRows({}, int(row), int(row));
        m_items.removeAt(row);
        endRemoveRows();
    }
    // Sent even when no item had the id.
    Q_EMIT countsChanged();
}

void SFTPTransferQueueModel::clear()
{
    // An empty queue returns early, so no reset or countsChanged is sent.
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    Q_EMIT countsChanged();
}

qsizetype SFTPTransferQueueModel::indexOf(const QUuid &id) const
{
    const auto found = std::ranges::find(m_items, id, &TransferItem::id);
    return found == m_items.cend() ? -1 : found - m_items.cbegin();
}
