#pragma once

#include "ssh/SSHConnectionError.h"

#include <QString>

#include <optional>

// A key exchange that failed because the two sides know no algorithm of one
// sort in common. libssh 0.10 reports it with the code it gives every fatal
// error and names the sort and both offers only in its error text ("kex
// error : no match for method kex algos: server [a,b], client [c,d]"): that
// text is read here, and nowhere else.
namespace SSHAlgorithmMismatch {

// The mismatch that libssh's error text tells, as an SSHConnectionError of a
// NoCommon kind (or Underlying with libssh's text, for a sort the app has no
// words for: compression, languages); none when the text tells no mismatch.
std::optional<SSHConnectionError> of(const QString &errorText);

} // namespace SSHAlgorithmMismatch
