#pragma once

#include "platform/StoreSetAside.h"
#include "platform/StoreWriteFailure.h"

#include <QList>
#include <QString>
#include <QStringList>

class StoreKeeper;

// What StoreKeeper keeps, in sentences for the person: which file, what was
// wrong, and what became of it. File and folder names are isolated from the
// sentence and their hidden characters written out.
namespace StoreProblemText {

// "Couldn't save your hosts to “hosts.json”: the folder “…” is read-only.
// Your changes are kept while Ottavel runs and saved when the folder can be
// written."
QString unsaved(const StoreWriteFailure &failure);
// The same for files that failed for one reason in one folder, each named
// once: "Couldn't save your hosts to “hosts.json” and your tunnels to
// “tunnels.json”: ...".
QString unsaved(const QList<StoreWriteFailure> &failures);
// One such paragraph for each reason and folder, in the order of the files
// that first failed for it.
QStringList unsavedByReason(const QList<StoreWriteFailure> &failures);

// "“hosts.json” in “…” couldn't be read (it is larger than 32 MiB). It was
// kept as “hosts.json.unreadable-…”; Ottavel started without it." Records
// left out of a cloud value, a cloud value copied aside and repeated ids are
// said in their own sentences.
QString setAside(const StoreSetAside &setAside);

// Clauses for a `detail`, each said once, joined with semicolons (or
// `separator`); past the first few, how many more there are.
QString clauses(const QStringList &clauses, QStringView separator = u"; ");

// The failure of the file's last save, marked as told, for a screen that
// tells it itself; a plain sentence naming the file when it has none.
QString toldFailure(StoreKeeper &keeper, const QString &path);

// Before quitting: what would be lost.
QString unsavedAtQuit(const QList<StoreWriteFailure> &failures);

// A size bound as a person reads it: "32 MiB".
QString boundText(qint64 bytes);

} // namespace StoreProblemText
