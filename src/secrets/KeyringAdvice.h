#pragma once

#include "platform/SecretServiceProbe.h"

#include <QString>

// What a person is told when the system keyring cannot keep secrets yet:
// what is missing and what to do about it. Passwords and keys are never kept
// anywhere else, so without a keyring they are not saved at all.
namespace KeyringAdvice {

// Empty when nothing stands in the way.
QString text(SecretServiceProbe::Finding finding);

} // namespace KeyringAdvice
