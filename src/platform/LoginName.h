#pragma once

#include <QString>

// The name of the account this process runs as, from the password database;
// empty when it has no entry there.
QString loginName();
