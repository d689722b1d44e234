#pragma once

#include "accessorykeys/TerminalAccessoryKey.h"

#include <ostream>

// Lets GoogleTest print keys, and lists of keys, by raw value in failures.
inline void PrintTo(TerminalAccessoryKey key, std::ostream *os)
{
    *os << key.rawValue().toStdString();
}
