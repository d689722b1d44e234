/*
 * Rethrows the stored exception to pick a description by its type, falling back to
 * SSHConnectionError::from for any other type.
 */
#include "ssh/TunnelFailureMessage.h"

#include "ssh/LocalPortForwardError.h"
#include "ssh/SSHConnectionError.h"

QString tunnelFailureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SSHConnectionError &connection) {
        return connection.errorDescription();
    } catch (const LocalPortForwardError &own) {
        return own.errorDescription();
    } catch (...) {
        return SSHConnectionError::from(error).errorDescription();
    }
}
