#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// The help sheet's topics as QML sees them.
class OttavHelpCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The topics in order, each a map with "id", "title" and "items"; each
    // item a map with "id", "title", "systemImage" and "detail".
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    explicit OttavHelpCatalog(QObject *parent = nullptr);

    QVariantList sections() const;
};
