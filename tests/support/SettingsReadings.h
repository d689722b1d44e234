#pragma once

#include "support/ScopedUserDefaults.h"

#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

// A stored value, or nothing for an absent key.
using StoredSetting = std::optional<QJsonValue>;

template<typename T>
struct SettingReading
{
    StoredSetting stored;
    T expected;
};

// Reads each row's value back through a fresh settings file.
template<typename T, typename Reader>
void expectSettingReadings(QLatin1StringView key, const QList<SettingReading<T>> &rows, Reader read)
{
    for (const SettingReading<T> &row : rows) {
        ScopedUserDefaults settings;
        if (row.stored)
            settings->set(key, *row.stored);
        EXPECT_EQ(read(), row.expected) << (row.stored ? row.stored->toVariant().toString().toStdString() : "absent");
    }
}
