#pragma once

#include "stores/SSHKeyStore.h"

#include <QString>

#include <optional>

// A key made by the store, once it is stored and listed (or refused).
SSHKeyStore::Outcome generatedKey(SSHKeyStore &store, const QString &name,
                                  const std::optional<QString> &comment = std::nullopt);
