#pragma once

#include "records/Host.h"

#include <optional>

class SshdFixture;

// Saved hosts that point at a test sshd.

// The fixture's account (see SshdFixture::account()) on the fixture, signing
// in with the fixture's client key, which is stored as the host's own key
// item in the shared secret store.
Host accountKeyHost(uint idNumber, const QString &name, const SshdFixture &sshd);
// A password login as `username`, with `password` stored for the host.
Host passwordHost(uint idNumber, const QString &name, const SshdFixture &sshd, const QString &username,
                  const QString &password);
// The fingerprint pinned for the saved host, or nothing.
std::optional<QString> pinnedFingerprint(const QUuid &hostID);

