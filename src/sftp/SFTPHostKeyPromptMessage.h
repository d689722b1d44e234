#pragma once

#include "records/Host.h"
#include "ssh/SSHHostKeyPromptRequest.h"

#include <QString>

#include <optional>

// The message of the SFTP browser's "Unknown Host Key" alert: who presented
// the key (the jump host on the way, the target behind a jump host, or the
// browsed host itself), then the fingerprint and what trusting it does.
// Empty without a question.
QString sftpHostKeyPromptMessage(const std::optional<SSHHostKeyPromptRequest> &request, const Host &host,
                                 const std::optional<Host> &jumpHost);
