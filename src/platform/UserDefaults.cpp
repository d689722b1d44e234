#include "platform/UserDefaults.h"

#include "platform/StoreKeeper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

QPointer<UserDefaults> &installedStandard()
{
    static QPointer<UserDefaults> instance;
    return instance;
}

// Leading decimal number of a string, as a number reader of the defaults
// would take it: "42abc" is 42, "abc" is 0.
double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int end = 0;
    while (end < t.size() && (t[end].isDigit() || t[end] == u'.' || t[end] == u'-' || t[end] == u'+'
                              || t[end] == u'e' || t[end] == u'E'))
        ++end;
    for (; end > 0; --end) {
        bool ok = false;
        const double value = t.left(end).toDouble(&ok);
        if (ok)
            return value;
    }
    return 0;
}

double numberOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::String:
        return leadingNumber(value.toString());
    default:
        return 0;
    }
}

std::optional<QHash<QString, QJsonValue>> decodeSettings(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    QHash<QString, QJsonValue> values;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

UserDefaults *UserDefaults::standard()
{
    auto &instance = installedStandard();
    if (!instance) {
        // Lives for the rest of the run, like the platform's own defaults.
        static UserDefaults *fallback = nullptr;
        if (!fallback)
            fallback = new UserDefaults(defaultFilePath());
        instance = fallback;
    }
    return instance;
}

void UserDefaults::setStandard(UserDefaults *defaults)
{
    installedStandard() = defaults;
}

QString UserDefaults::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Ottavel/settings.json");
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

std::optional<QJsonValue> UserDefaults::object(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (value->isString())
        return value->toString();
    if (value->isDouble())
        return QString::number(value->toDouble(), 'g', 17);
    return std::nullopt;
}

double UserDefaults::doubleValue(const QString &key) const
{
    const auto value = object(key);
    return value ? numberOf(*value) : 0;
}

qint64 UserDefaults::integer(const QString &key) const
{
    // Converting a double outside the 64-bit range is undefined, and a
    // settings file may hold any number: such values saturate, NaN reads 0.
    constexpr double bound = 9223372036854775808.0; // 2^63
    const double value = doubleValue(key);
    if (std::isnan(value))
        return 0;
    if (value >= bound)
        return std::numeric_limits<qint64>::max();
    if (value < -bound)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

bool UserDefaults::boolValue(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    if (value->isString()) {
        const QString text = value->toString().trimmed().toLower();
        return text == u"yes" || text == u"true" || numberOf(*value) != 0;
    }
    return numberOf(*value) != 0;
}

void UserDefaults::set(const QString &key, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined()) {
        remove(key);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_values.constFind(key);
        if (it != m_values.constEnd() && *it == value)
            return;
        m_values.insert(key, value);
        save();
    }
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_values.remove(key))
            return;
        save();
    }
    Q_EMIT valueChanged(key);
}

void UserDefaults::load()
{
    // A damaged or unreadable file is kept aside for the person to inspect
    // (each under its own name, so an earlier one survives too) instead of
    // being overwritten by the next write.
    if (auto values = StoreKeeper::shared()->load(m_filePath, &decodeSettings))
        m_values = std::move(*values);
}

void UserDefaults::save() const
{
    QJsonObject root;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        root.insert(it.key(), it.value());
    // A failure is told and written again later; the settings hold meanwhile.
    StoreKeeper::shared()->save(m_filePath, tr("your settings"), QJsonDocument(root).toJson(QJsonDocument::Compact));
}
