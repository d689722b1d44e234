#pragma once

#include <QString>

// Folders and typed names of the app's file dialogs, as local paths.
namespace PickerFolder {

// The person's home folder: where a picker starts when it has no folder of
// its own.
QString home();

// ~/.ssh, where the pickers of keys and of the SSH config open.
QString sshFolder();

// `preferred` when it is a folder that exists, else the home folder: a
// dialog always lists the folder it names.
QString startFolder(const QString &preferred);

// Where a name typed into a dialog showing `folder` points: "~" and "~/..."
// are taken in the home folder, an absolute path as it is, anything else
// inside `folder`; "." and ".." are resolved. Empty for an empty name.
QString resolved(const QString &typed, const QString &folder);

} // namespace PickerFolder
