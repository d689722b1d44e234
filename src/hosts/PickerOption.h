#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One row of a picker as the QML pickers read it: {value, title}.
inline QVariantMap pickerOption(const QVariant &value, const QString &title)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}
