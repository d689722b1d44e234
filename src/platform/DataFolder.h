#pragma once

#include <QString>

// The app's own data folder: the user's generic data location plus "Ottavel".
// Stores keep their JSON files here; tests redirect it with
// QStandardPaths::setTestModeEnabled or hand a folder of their own to a store.
namespace DataFolder {

QString path();

} // namespace DataFolder
