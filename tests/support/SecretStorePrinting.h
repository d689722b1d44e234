#pragma once

#include "platform/SecretStore.h"

#include <ostream>

// Lets test failures name a secret-store status instead of dumping its bytes.
void PrintTo(SecretStore::Status status, std::ostream *os);
