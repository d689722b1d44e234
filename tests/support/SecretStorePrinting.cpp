/*
 * Gives googletest a readable name for each SecretStore status by indexing a table kept in
 * enumeration order.
 */
#include "support/SecretStorePrinting.h"

#include <array>

void PrintTo(SecretStore::Status status, std::ostream *os)
{
    // In the order of the enumeration.
    static constexpr std::array names = {
        "Success", "NotFound", "Unavailable", "AccessDenied", "Cancelled", "InteractionNotAllowed", "TimedOut", "Failed",
    };
    const auto index = size_t(status);
    // Values outside the table print as Status(n) instead of reading past its end.
    if (index < names.size())
        *os << names[index];
    else
        *os << "Status(" << index << ')';
}
