#pragma once

// What a write does about a file that already stands at its path.
enum class SFTPWriteMode {
    // Anything standing there is refused (SFTPNameTaken) and left as it was.
    CreateNew,
    // An existing file is replaced through a temporary beside it, never
    // truncated. A folder that refuses the temporary fails the write with
    // SFTPSafeReplaceRefused, the file left as it was.
    Replace,
    // As Replace, but where the folder refuses the temporary the file is
    // rewritten in place: a write that stops then leaves it incomplete. Only
    // once the person has agreed to that.
    ReplaceEvenInPlace,
};
