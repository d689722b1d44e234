#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

#include <functional>

// Something put where the app expects a file of its own, by anyone who can
// write in the folder, with the kind that lstat then reports there.
struct PlantedItem
{
    const char *what;
    // Puts it at `path`; a link or a second name leads to `decoy`. False
    // when that failed.
    std::function<bool(const QString &path, const QString &decoy)> plant;
    mode_t kind;
};

// A link to the decoy, a dangling link, a named pipe and a folder.
QList<PlantedItem> nonRegularItems();
// A second name of the decoy (a hard link): a regular file the app did not
// make.
PlantedItem hardLinkToDecoy();
