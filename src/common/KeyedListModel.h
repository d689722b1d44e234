#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>

// A list model whose rows each have a key (a host in its section, say),
// which goes from one list of rows to the next by removing, moving and
// inserting rows, never by a reset. Views keep the delegates of the rows
// that stay (their scroll position and current row), and Qt Quick's views
// see only changes they follow row by row: after a reset, Qt 6.4's item
// views cancel a delegate that was still being made, by its row number from
// before the reset ("DelegateModel::cancel: index out range").
class KeyedListModel : public QAbstractListModel
{
protected:
    using QAbstractListModel::QAbstractListModel;

    // Makes `rows` hold the keys of `wanted`, in that order, telling views
    // of every removal, move and insertion on the way. A row that stays
    // keeps its value (the caller then tells of what changed in it); a new
    // one takes its value from `wanted`. Keys are unique within each list.
    template<typename Row, typename KeyOf>
    void arrangeRows(QList<Row> &rows, const QList<Row> &wanted, KeyOf keyOf)
    {
        using Key = decltype(keyOf(wanted.value(0)));
        QSet<Key> wantedKeys;
        for (const Row &row : wanted)
            wantedKeys.insert(keyOf(row));
        removeRowsNotIn(rows, wantedKeys, keyOf);

        QSet<Key> keptKeys;
        for (const Row &row : rows)
            keptKeys.insert(keyOf(row));
        for (int at = 0; at < wanted.size(); ++at) {
            const Key key = keyOf(wanted.at(at));
            if (at < rows.size() && keyOf(rows.at(at)) == key)
                continue;
            if (keptKeys.contains(key)) {
                int from = at + 1;
                while (keyOf(rows.at(from)) != key)
                    ++from;
                beginMoveRows({}, from, from, {}, at);
                rows.move(from, at);
                endMoveRows();
                continue;
            }
            // The run of new rows that starts here comes in at once.
            int end = at + 1;
            while (end < wanted.size() && !keptKeys.contains(keyOf(wanted.at(end))))
                ++end;
            beginInsertRows({}, at, end - 1);
            for (int index = at; index < end; ++index)
                rows.insert(index, wanted.at(index));
            endInsertRows();
            at = end - 1;
        }
    }

private:
    // Removes the rows whose keys are not wanted, a run at a time, from the
    // end.
    template<typename Row, typename Key, typename KeyOf>
    void removeRowsNotIn(QList<Row> &rows, const QSet<Key> &wantedKeys, KeyOf keyOf)
    {
        for (int last = int(rows.size()) - 1; last >= 0; --last) {
            if (wantedKeys.contains(keyOf(rows.at(last))))
                continue;
            int first = last;
            while (first > 0 && !wantedKeys.contains(keyOf(rows.at(first - 1))))
                --first;
            beginRemoveRows({}, first, last);
            rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
    }
};
