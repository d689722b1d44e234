#pragma once

#include "ssh/SSHConnectionError.h"

#include <ostream>

// Test failures show a connection error by its text.
inline void PrintTo(const SSHConnectionError &error, std::ostream *out)
{
    *out << error.errorDescription().toStdString();
}
