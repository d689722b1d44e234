#pragma once

#include "tmux/TmuxSession.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration/qqmlintegration.h>

// One host's tmux sessions as the rows of its list, in display order, each
// with its "session" {name, shownName, windows, attached, detail}: name as
// listed (what commands on it send), shownName as the screen shows it
// (TmuxSessionName::shown), detail the row's second line. A new listing changes the rows in place: the row of a
// session still listed stays, with its values brought up to date, so that a
// menu open on it or a press on it outlives the listing; the rows of
// sessions no longer listed go, and new ones come where they belong.
class TmuxSessionListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by TmuxSessionsModel")

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { SessionRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A listing in display order; a session's name is its identity.
    void setSessions(const QList<TmuxSession> &sessions);
    // The rows' sessions, as last set.
    const QList<TmuxSession> &sessions() const { return m_sessions; }

Q_SIGNALS:
    void countChanged();

private:
    void removeUnlisted(const QList<TmuxSession> &sessions);
    // The row at `row` shows `session`, moved there or inserted.
    void place(int row, const TmuxSession &session);

    QList<TmuxSession> m_sessions;
};
