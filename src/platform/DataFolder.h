#pragma once

#include <QString>

// The app's own data folder: the user's generic data location plus "Ottavel".
// Stores keep their JSON files here; tests redirect it with
// QStandardPaths::setTestModeEnabled or hand a folder of their own to a store.
namespace DataFolder {

QString path();

// Makes the folder and any missing folders above it, each readable by the
// user alone (0700); folders that exist keep their modes. True when the
// folder is there afterwards.
bool create(const QString &folder);

} // namespace DataFolder
