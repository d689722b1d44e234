#pragma once

// Which hop of a connection presented the host key being asked about.
enum class SSHHostKeyPromptRole {
    // The host the user chose.
    TargetHost,
    // The jump host in front of it.
    JumpHost,
};
