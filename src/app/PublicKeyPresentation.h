#pragma once

#include <QString>
#include <QUuid>

// A public-key line for the public-key sheet, with the id of the key it
// belongs to.
struct PublicKeyPresentation {
    QUuid id;
    QString publicKey;
};
