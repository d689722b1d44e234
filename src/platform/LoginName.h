#pragma once

#include <QString>

// The name the person logged in with, from the user database; empty when the
// account has no entry there (a container may run under a bare uid).
namespace LoginName {

QString current();

} // namespace LoginName
