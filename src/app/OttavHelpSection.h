#pragma once

#include "app/OttavHelpItem.h"

#include <QList>
#include <QString>

// One topic of the help sheet, headed by its title, with its entries.
struct OttavHelpSection
{
    QString id;
    QString title;
    QList<OttavHelpItem> items;

    // The four topics in the order the sheet shows them; built on first use
    // and never changed.
    static const QList<OttavHelpSection> &sections();
};
