#pragma once

#include "ssh/SSHHostKeyPromptContext.h"

#include <QString>

// One pending host-key question, as a screen keeps it until answered.
struct SSHHostKeyPromptRequest
{
    SSHHostKeyPromptContext context;
    // "SHA256:" and the unpadded Base64 of the key's digest.
    QString fingerprint;

    bool operator==(const SSHHostKeyPromptRequest &) const = default;
};
