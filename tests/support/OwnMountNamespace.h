#pragma once

#include <QString>

// Moves the calling thread into a mount namespace of its own, copied from
// the one it was in, in which nothing mounted travels back: mounts made
// there afterwards are seen by this thread and the threads it starts from
// then on, and by nothing outside this process. Needs root. An empty string
// when it worked, else why not.
QString enterOwnMountNamespace();
