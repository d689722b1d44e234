#pragma once

#include "platform/InAppUserPresence.h"

#include <QObject>
#include <QtQml/qqml.h>

// Makes the in-app presence prompt's question known to QML by its own name;
// the platform layer itself stays free of QML.
struct InAppUserPresenceForeign
{
    Q_GADGET
    QML_FOREIGN(InAppUserPresence)
    QML_NAMED_ELEMENT(InAppUserPresence)
    QML_UNCREATABLE("The app makes the one presence prompt.")
};
