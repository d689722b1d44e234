#pragma once

#include "sftp/TransferItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

// The SFTP browser's transfer queue as a list, in the order items were
// added. The browser model owns it and is its only writer; the queue banner
// and sheet read it.
class SFTPTransferQueueModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The SFTP browser model owns its transfer queue.")

    /// Items waiting for their turn.
    Q_PROPERTY(int queuedTransferCount READ queuedTransferCount NOTIFY countsChanged)
    /// Items that completed, were cancelled or failed.
    Q_PROPERTY(int finishedTransferCount READ finishedTransferCount NOTIFY countsChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DirectionRole,
        FilenameRole,
        RemotePathRole,
        StateRole,
        FailureMessageRole,
        ProgressRole,
        IsPastAnnouncedSizeRole,
        SizeTextRole,
        IsExportableRole,
        CompletedFileURLRole,
        StateLabelRole,
        DetailTextRole,
    };
    Q_ENUM(Role)

    explicit SFTPTransferQueueModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<TransferItem> &items() const { return m_items; }
    std::optional<TransferItem> item(const QUuid &id) const;
    int queuedTransferCount() const;
    int finishedTransferCount() const;

    void append(TransferItem item);
    // Changes the item with the id, if it is still there.
    void update(const QUuid &id, const std::function<void(TransferItem &)> &change);
    void remove(const QUuid &id);
    void clear();

Q_SIGNALS:
    void countsChanged();

private:
    qsizetype indexOf(const QUuid &id) const;

    QList<TransferItem> m_items;
};
