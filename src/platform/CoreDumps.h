#pragma once

// A core dump would hold whatever secrets the process had in memory at that
// moment (passwords, decrypted keys, terminal contents), and a crash can be
// forced by hostile input. The app turns dumps off first thing at start.
namespace CoreDumps {

// Sets the core size limit to 0 and marks the process as not dumpable, which
// also keeps other processes of the user from attaching to it or reading its
// memory through /proc. True when both held.
bool disable();

} // namespace CoreDumps
