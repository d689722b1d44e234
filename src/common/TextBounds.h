#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <optional>

// How long the texts of a stored record may be. No person meets these
// bounds: a name of 1,024 characters fills a screen, and DNS names end at
// 253. They are checked where records are read (a store, the cloud) and
// where they are made (the editors, an import), so that nothing saved is
// refused on reading, and a hostile record cannot hand the screens megabytes
// to lay out.
namespace TextBounds {

// Names, labels, host names and addresses, user names, tmux session names,
// folders and tags.
inline constexpr qsizetype name = 1024;
// A snippet's commands.
inline constexpr qsizetype command = 64 * 1024;
// A key's public line (an RSA key of 16,384 bits takes about 2,800).
inline constexpr qsizetype publicKey = 16 * 1024;
// Tags on one record.
inline constexpr qsizetype tagCount = 256;

// "its name is longer than 1,024 characters" when the text is longer than
// `bound`; `field` names it ("name", "host name").
std::optional<QString> lengthRefusal(QStringView field, const QString &text, qsizetype bound);
// A single-line text bounded by `name`: lengthRefusal, or "its host name
// holds a line break or a control character" when it does.
std::optional<QString> nameRefusal(QStringView field, const QString &text);
// The same for each text of a list (each a single line), and for a list of
// more than `count`.
std::optional<QString> listRefusal(QStringView field, const QStringList &texts, qsizetype bound, qsizetype count);
// The first of the refusals, if any.
std::optional<QString> first(std::initializer_list<std::optional<QString>> refusals);

// The first refusal (each record's refusal()) among a stored list's records,
// as said of the file that holds them: "a host in it is refused: ...";
// `record` names one ("a host").
template <typename T>
std::optional<QString> firstRecordRefusal(const QList<T> &records, QStringView record)
{
    for (const T &each : records) {
        if (const std::optional<QString> reason = each.refusal())
            return record.toString() + QStringLiteral(" in it is refused: ") + *reason;
    }
    return std::nullopt;
}

} // namespace TextBounds
