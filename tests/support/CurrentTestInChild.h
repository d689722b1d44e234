#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>

// Runs the current GoogleTest again in a child process, filtered to itself,
// for what must differ from the rest of the program's process (a keyring
// session, a message bus). The child sees `marker` set in its environment.
namespace CurrentTestInChild {

bool isChild(const char *marker);

// Runs `wrapper` followed by this program and the filter (or the program
// alone when `wrapper` is empty) with `environment` plus the marker, and
// fails the test when the child fails or outlasts `limit`.
void run(const char *marker, QProcessEnvironment environment, const QStringList &wrapper,
         std::chrono::milliseconds limit);

// run() with the program's environment on a session bus of its own with no
// service on it (no keyring, say), for `limit`.
void runOnAnEmptySessionBus(const char *marker, std::chrono::milliseconds limit);

} // namespace CurrentTestInChild
