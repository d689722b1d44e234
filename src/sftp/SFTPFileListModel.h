#pragma once

#include "sftp/SFTPListingChange.h"
#include "ssh/SFTPEntry.h"
#include "ssh/SFTPListing.h"

#include <QAbstractListModel>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <vector>

// The rows of the SFTP browser's list: the shown folder's entries in the
// browser model's order, each with the texts and symbol its row shows. The
// browser screen's model gives it each new listing. Another folder's
// listing replaces the rows; a listing of the same folder (after a save, a
// rename, a deletion, an upload or a refresh) changes them row by row
// (SFTPListingChange), so that the rows that stay keep their place, their
// delegates and what is open on them.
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
    // The row of the entry at that path; -1 when no row shows it.
    int rowOf(const QByteArray &pathBytes) const;

    // Size (files only; "—" when unknown), modification date and the
    // permission bits in octal, joined by " · ", each part only when known.
    static QString entryDetailText(const SFTPEntry &entry);
    // "link" for a link, "folder.fill" for a folder, "doc.text" otherwise.
    static QString rowSymbol(const SFTPEntry &entry);

private:
    using Rows = SFTPListingChange::Rows;

    void change(const SFTPListing &entries);
    // Tells of the rows that stay whose entry changed (a saved file's size
    // and date), in runs.
    void announceChangedRows(const SFTPListing &before, const SFTPListingChange &change);
    SFTPEntry entryAt(int row) const;
    // The index in the whole listing of a row shown while `missing` runs
    // of it are not (ascending, in the listing's indexes).
    static qsizetype indexOf(int row, const std::vector<Rows> &missing);

    SFTPListing m_entries;
    // While a change is under way: the rows of the listing before it that
    // are still shown, all but those gone already; then the rows of the new
    // listing, all but those still to come.
    std::optional<SFTPListing> m_leaving;
    std::vector<Rows> m_missing;
};
