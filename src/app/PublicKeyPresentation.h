#pragma once

#include <QString>
#include <QUuid>

// A public-key line for the public-key sheet, with the id and the listed
// name of the key it belongs to.
struct PublicKeyPresentation {
    QUuid id;
    QString publicKey;
    QString name;
};
