#pragma once

// The person's answer to a name-conflict question.
enum class SFTPConflictDecision {
    Replace,
    KeepBoth,
    Cancel,
};
