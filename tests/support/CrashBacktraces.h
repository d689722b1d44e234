#pragma once

// A test program that crashes (SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT)
// prints the backtrace of every one of its threads to standard error before
// it dies as it would have, so that a crash in CI can be explained from the
// log alone: the signal handler has gdb (which the scripts install) attach to
// the program and print them. A handler that was there before (the
// sanitizers') then runs as it would have. Where there is no gdb, a crash
// only says so.
namespace CrashBacktraces {

// Installs the handler; first thing in main(), before any thread starts.
void install();

} // namespace CrashBacktraces
