/*
 * Maps each SSHClientError kind to a fixed message that std::runtime_error returns from what().
 */
#include "ssh/SSHClientError.h"

namespace {

const char *describe(SSHClientError::Kind kind)
{
    switch (kind) {
    case SSHClientError::Kind::ChannelCreationFailed:
        return "channel creation failed";
    }
    // Reached only for a value outside the named kinds.
    return "SSH client error";
}

} // namespace

SSHClientError::SSHClientError(Kind kind)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
{
}
