/*
 * Keeps the rows of one host's sessions in step with each new listing by editing rows rather than
 * resetting the model. setSessions first removes the rows whose names are gone. It then walks the
 * listing top-down, placing each session at its row by moving, inserting or updating one row, and
 * trims any rows left over. Each row exposes a single role, a map that data() builds on demand.
 */
#include "tmux/TmuxSessionListModel.h"

#include "records/TmuxSessionName.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString detailLine(const TmuxSession &session)
{
    // Singular only for exactly one window; 0 gives "0 windows".
    QString detail = session.windows == 1 ? u"1 window"_s : u"%1 windows"_s.arg(session.windows);
    if (session.created) {
        // The stored UTC time is shown in local time, with the month pattern and time format of
        // the current locale.
        const QDateTime local = session.created->toLocalTime();
        const QLocale locale;
        detail += u" \u00B7 created "_s + locale.toString(local.date(), u"MMM d, yyyy"_s) + u", "_s
            + locale.toString(local.time(), QLocale::ShortFormat);
    }
    return detail;
}

qsizetype indexOf(const QList<TmuxSession> &sessions, const QString &name, qsizetype from = 0)
{
    // The search starts at `from`, so place() skips the rows it has already settled; the result is
    // -1 when the name is absent.
    const auto found = std::find_if(sessions.cbegin() + from, sessions.cend(),
                                    [&name](const TmuxSession &session) { return session.name == name; });
    return found == sessions.cend() ? -1 : found - sessions.cbegin();
}

} // namespace

int TmuxSessionListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant TmuxSessionListModel::data(const QModelIndex &index, int role) const
{
    // An index outside the rows, or any role other than SessionRole, gives an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != SessionRole)
        return {};
    const TmuxSession &session = m_sessions.at(index.row());
    return QVariantMap{{u"name"_s, session.name},
                       {u"shownName"_s, TmuxSessionName::shown(session.name)},
                       {u"windows"_s, session.windows},
                       {u"attached"_s, session.attached},
                       {u"detail"_s, detailLine(session)}};
}

QHash<int, QByteArray> TmuxSessionListModel::roleNames() const
{
    return {{SessionRole, "session"}};
}

void TmuxSessionListModel::setSessions(const QList<TmuxSession> &sessions)
{
    // countChanged follows the net change only: one row removed and one inserted emits nothing.
    const int before = rowCount();
    removeUnlisted(sessions);
    for (int row = 0; row < sessions.size(); ++row)
        place(row, sessions.at(row));
    // Left over only when a name was listed more than once before, as tmux
    // never lists it but a server may.
    if (rowCount() > sessions.size()) {
        beginRemoveRows({}, int(sessions.size()), rowCount() - 1);
        m_sessions.resize(sessions.size());
        endRemoveRows();
    }
    if (rowCount() != before)
        Q_EMIT countChanged();
}

void TmuxSessionListModel::removeUnlisted(const QList<TmuxSession> &sessions)
{
    // Walks backwards, so that removing a row does not shift the rows still to be visited.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (indexOf(sessions, m_sessions.at(row).name) >= 0)
            continue;
        beginRemoveRows({}, row, row);
        m_sessions.removeAt(row);
        endRemoveRows();
    }
}

void TmuxSessionListModel::place(int row, const TmuxSession &session)
{
    // The rows above `row` are placed already.
    const qsizetype shown = indexOf(m_sessions, session.name, row);
    // No row from `row` on shows this name, so a new row goes in here and pushes the later rows
    // down.
    if (shown < 0) {
        beginInsertRows({}, row, row);
        m_sessions.insert(row, session);
        endInsertRows();
        return;
    }
    if (shown != row) {
        // Because the rows above are settled, shown is greater than row here; moving it to just
        // before the current row is valid for Qt's move rules.
        beginMoveRows({}, int(shown), int(shown), {}, row);
        m_sessions.move(shown, row);
        endMoveRows();
    }
    // An unchanged session emits no dataChanged, so its delegate is not refreshed needlessly.
    if (m_sessions.at(row) == session)
        return;
    m_sessions[row] = session;
    Q_EMIT dataChanged(index(row), index(row), {SessionRole});
}
