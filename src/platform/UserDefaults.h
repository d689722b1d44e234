#pragma once

#include <QHash>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

// The user's settings: typed values under dotted keys, kept in one JSON file
// in the user's config folder. JSON keeps numbers, Booleans and strings apart,
// which the settings readers rely on ("holds a Boolean"). The readers follow
// the usual defaults conventions: absent or unreadable values read as 0,
// false or nothing, and numbers and numeric strings convert into each other.
//
// Access is serialised, so any thread may read and write. Every write stores
// the whole file with an atomic replace (through StoreKeeper, which tells a
// failure and writes it again later); a file that does not parse is moved
// aside and the settings start empty.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);

    // The process-wide settings every screen and store uses; created on first
    // use in the user's config folder unless one was installed before.
    static UserDefaults *standard();
    // Installs the shared instance (the app at start-up, each test its own).
    // The caller keeps ownership.
    static void setStandard(UserDefaults *defaults);
    static QString defaultFilePath();

    QString filePath() const;

    std::optional<QJsonValue> object(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    double doubleValue(const QString &key) const;
    qint64 integer(const QString &key) const;
    bool boolValue(const QString &key) const;

    void set(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

Q_SIGNALS:
    // Emitted on the writing thread after a key changed or was removed.
    void valueChanged(const QString &key);

private:
    void load();
    void save() const;

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, QJsonValue> m_values;
};
