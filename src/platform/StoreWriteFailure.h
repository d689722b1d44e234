#pragma once

#include <QString>

// Why a store file was not written. The store keeps what it meant to write,
// and StoreKeeper writes it once it can.
struct StoreWriteFailure
{
    enum class Cause {
        // A system call failed: `errorNumber` says why (EROFS, ENOSPC, ...).
        system,
        // The contents are larger than the store's read bound: written, they
        // would not be read back.
        tooLarge,
        // The file there could not be read at start, nor moved aside; it is
        // not written over.
        unreadableFileInTheWay,
    };

    QString path{};
    // What the file holds, as a sentence names it ("your hosts").
    QString contents{};
    Cause cause = Cause::system;
    int errorNumber = 0;
    qint64 bound = 0;
};
