#pragma once

#include "ssh/SFTPEntry.h"
#include "ssh/SFTPListing.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// The rows of the SFTP browser's list: the shown folder's entries in the
// browser model's order, each with the texts and symbol its row shows. The
// browser screen's model refills it whenever the listing changes.
class SFTPFileListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The SFTP browser screen fills its file list.")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        IsDirectoryRole,
        IsSymlinkRole,
        SymbolRole,
        DetailTextRole,
    };
    Q_ENUM(Role)

    explicit SFTPFileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(const SFTPListing &entries);
    std::optional<SFTPEntry> entry(int row) const;

    // Size (files only; "—" when unknown), modification date and the
    // permission bits in octal, joined by " · ", each part only when known.
    static QString entryDetailText(const SFTPEntry &entry);
    // "link" for a link, "folder.fill" for a folder, "doc.text" otherwise.
    static QString rowSymbol(const SFTPEntry &entry);

private:
    SFTPListing m_entries;
};
