#pragma once

#include <QByteArray>
#include <QList>

// Whether the numbers of an RSA private key belong together, as OpenSSH's
// private section states them (mpints, in its order): n, e, d, iqmp, p, q.
// They do when p and q are past 1 and p·q = n, e·d ≡ 1 (mod lcm(p−1, q−1))
// and iqmp·q ≡ 1 (mod p). A key whose primes or CRT value are another key's
// still signs through OpenSSL (which checks each CRT result and falls back
// to d), so only its numbers show it; OpenSSH refuses such a file.
bool rsaPrivateNumbersAgree(const QList<QByteArray> &mpints);
