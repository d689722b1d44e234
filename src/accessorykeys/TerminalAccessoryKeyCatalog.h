#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

// The accessory-key catalogue as QML sees it, for the key pickers and the bar.
// Each key is a map with "rawValue", "title", "shortLabel", "helpText" and
// "category" (the category's raw value).
class TerminalAccessoryKeyCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The six groups in picker order, each a map with "rawValue", "title" and
    // "keys" (that group's keys in catalogue order).
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // Raw values of the default selection, in order.
    Q_PROPERTY(QStringList defaultKeys READ defaultKeys CONSTANT)

public:
    explicit TerminalAccessoryKeyCatalog(QObject *parent = nullptr);

    QVariantList categories() const;
    QStringList defaultKeys() const;

    // The key with this exact raw value; an empty map when there is none.
    Q_INVOKABLE QVariantMap key(const QString &rawValue) const;
};
