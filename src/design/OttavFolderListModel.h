#pragma once

#include <QAbstractListModel>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// The rows of a file dialog: the entries of one local folder, folders first,
// then by name as the locale sorts it ignoring case, each with the texts and
// symbol its row shows and whether it is picked. Dot files show only when
// asked for; name patterns limit the files, never the folders.
class OttavFolderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A file dialog's model fills its folder list.")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        PathRole,
        IsDirectoryRole,
        SymbolRole,
        DetailTextRole,
        IsPickedRole,
    };
    Q_ENUM(Role)

    explicit OttavFolderListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Lists `folder` afresh; the picks are dropped. Returns whether the
    // folder could be read.
    bool list(const QString &folder, bool showHidden, const QStringList &namePatterns);

    const QFileInfo *entry(int row) const;
    int rowOfName(const QString &name) const;

    bool isPicked(int row) const;
    void setPicked(int row, bool picked);
    void clearPicks();
    // The picked files, in list order.
    QList<QFileInfo> pickedEntries() const;

    // Size (files only) and modification time, joined by " · ".
    static QString detailText(const QFileInfo &entry);

private:
    QList<QFileInfo> m_entries;
    QList<bool> m_picked;
};
