#pragma once

#include "hosts/HostEditorModel.h"
#include "support/HostScreensEnvironment.h"

#include <memory>
#include <optional>

// A host editor on the test's environment, loaded (its credentials read)
// for `existing`, or for a new host.
std::unique_ptr<HostEditorModel> loadedEditor(HostScreensEnvironment &env, const std::optional<Host> &existing = {});

// Fills name, hostname, user name and port.
void fillConnection(HostEditorModel &editor, const QString &name = QStringLiteral("Box"),
                    const QString &hostname = QStringLiteral("box.example"),
                    const QString &username = QStringLiteral("root"), const QString &port = QStringLiteral("22"));

// Waits for the check of the host's own key (pasted, generated or stored)
// to end; false when it did not.
bool keyCheckEnded(HostEditorModel &editor);

// Saves and waits until the credentials are written: true when the host was
// saved, false when the save did not start or failed (errorMessage says why).
bool savedAndWritten(HostEditorModel &editor);
