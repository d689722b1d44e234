#pragma once

// qtkeychain's Secret Service backend (libsecret) keeps one connection to the
// service for the whole process, with a transfer session opened with the
// daemon that owned the service's name at the time. A daemon that stops and
// another that takes the name over (a crashed keyring restarted, a person
// logging out of the keyring and back in) do not share sessions, so every
// later read or write fails until that connection is dropped.
//
// Tracks which daemon the connection was made to, so that a failed job can
// tell whether the daemon has changed since; then the connection is dropped
// and the next job connects to the daemon that owns the name now.
namespace SecretServiceConnection {

// Any thread: remembers the daemon that owns the service's name now as the
// one the backend talks to. Called before the first job.
void noteOwner();
// Any thread, after a job failed: whether another daemon owns the name now
// than the one noted (none noted counts as another). Notes the new one.
bool ownerChanged();
// On the thread that runs the keychain jobs, between jobs: drops the
// backend's connection, so that the next job opens one afresh.
void drop();

} // namespace SecretServiceConnection
