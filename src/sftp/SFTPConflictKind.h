#pragma once

// What a name-conflict question is about.
enum class SFTPConflictKind {
    // An upload from the transfer queue meets a name that is taken.
    Upload,
    // Saving the text editor's edits meets a changed file or a folder.
    TextSave,
    // A replace (an upload's or a text save's) whose folder refuses the
    // temporary it writes first: only a rewrite in place can do it.
    InPlaceOverwrite,
};
