#pragma once

// The person's answer to a host key seen for the first time.
enum class HostKeyTrustDecision {
    Trust,
    Reject,
};
