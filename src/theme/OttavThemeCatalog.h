#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// The colour themes as QML's theme pickers see them (the settings' global
// picker and the host editor's per-host one).
class OttavThemeCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The eight themes in picker order, each a map with "rawValue" (the
    // stored value and row tag), "displayName" and "description".
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)

public:
    explicit OttavThemeCatalog(QObject *parent = nullptr);

    QVariantList themes() const;

    // The line shown under the global picker for a stored value: its theme's
    // description, or a general note when it names no theme.
    Q_INVOKABLE QString descriptionFor(const QString &storedRawValue) const;
};
