#pragma once

// What raised a name-conflict question.
enum class SFTPConflictKind {
    // An upload from the transfer queue.
    Upload,
    // Saving the text editor's edits.
    TextSave,
};
