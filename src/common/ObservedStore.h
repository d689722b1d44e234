#pragma once

#include <QObject>
#include <QPointer>

// Points `held` at `store` and moves the receiver's connection to the
// store's change signal with it; false when it already pointed there.
template <typename Store, typename Signal, typename Receiver, typename Slot>
bool replaceObservedStore(QPointer<Store> &held, Store *store, Signal changed, Receiver *receiver, Slot slot)
{
    if (store == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, receiver, nullptr);
    held = store;
    if (store)
        QObject::connect(store, changed, receiver, slot);
    return true;
}
