#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Overwrites a secret's characters in place before dropping them, so that a
// password or key does not linger in freed memory (or a core dump). Only a
// buffer this copy alone holds can be reached: a shared one is just released,
// and the last holder's wipe overwrites it.
namespace SecretWipe {

void wipe(QString &text);
void wipe(QByteArray &bytes);
void wipe(std::optional<QString> &text);

} // namespace SecretWipe
