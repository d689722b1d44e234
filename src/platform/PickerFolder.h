#pragma once

#include <QUrl>

// Where the app's file pickers start: the person's home folder. Qt Quick's
// own picker otherwise starts in the process's working folder and hands back
// a relative address for a typed name.
namespace PickerFolder {

QUrl start();

// The picked file as an absolute local address. Qt Quick's save picker hands
// back a typed name as a bare relative address; it is taken inside `folder`,
// the folder the picker showed.
QUrl resolved(const QUrl &picked, const QUrl &folder);

} // namespace PickerFolder
