#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// A store file that was not read and was moved aside, so that no later save
// writes over it: where it stood, where it was kept and what was wrong. Also
// what a store did not take, or changed, as it read a file or a cloud value
// while taking the rest (see Flaw and Origin).
struct StoreSetAside
{
    // What was wrong with it.
    enum class Flaw {
        // A symbolic link, which a store never follows.
        link,
        pipe,
        folder,
        // A device, a socket: anything else that is not a regular file.
        otherKind,
        // Larger than `bound`; never read.
        tooLarge,
        // Reading it failed (`errorNumber` says why).
        unreadable,
        // Its contents are not in the form the store writes.
        damaged,
        // It reads, but a record in it breaks a rule of the store
        // (`detail` says which).
        refused,
        // It was taken, but records in it repeated another's id and were
        // given ids of their own (`detail` names them); nothing was set
        // aside.
        repeatedIDs,
    };

    // Where it was read: a file of the data folder, or a cloud value (whose
    // key `path` then holds).
    enum class Origin { file, cloudValue };

    // When it happened: as a store started, or later (a cloud value read
    // while the app runs).
    enum class Moment { atStart, whileRunning };

    QString path{};
    // Where it was kept; empty when moving it failed too, in which case the
    // store does not write over it.
    QString keptAs{};
    Flaw flaw = Flaw::damaged;
    Moment moment = Moment::atStart;
    qint64 bound = 0;
    int errorNumber = 0;
    QString detail{};
    Origin origin = Origin::file;
    // Records of a cloud value that were left out (`detail` says why) while
    // the others were taken; the value keeps them as they were. Zero for a
    // value copied aside whole (to `keptAs`) before a push replaced it.
    qsizetype leftOutRecords = 0;
    // Of those records: whether they were all the value held, so that
    // nothing was taken.
    bool tookNone = false;
    // The names of this device's hosts that are not written to the cloud
    // value, since a record left out holds their id with a later or
    // unreadable date.
    QStringList keptLocal{};
};
