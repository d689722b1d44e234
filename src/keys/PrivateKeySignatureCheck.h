#pragma once

struct ssh_key_struct;

// Whether a private key read by libssh signs for the public key it states.
// libssh takes an RSA key's numbers as they come, so a file may pair another
// key's modulus (and so its public key) with this key's exponent and primes:
// such a key names a public key that its private half cannot sign for.
//
// The check is a real signature: a key exchange over a socket pair in which
// this process serves with the key as its host key, so libssh signs the
// exchange with the private half and its client verifies that signature
// under the public half. Blocks for that exchange (milliseconds; at most the
// connect time-out); any thread.
bool privateKeySignsForItsPublicKey(ssh_key_struct *key);
