#pragma once

#include <QByteArray>
#include <QString>

// OpenSSH private-key files altered so that their halves do not belong
// together, as a damaged or forged file may be. Each takes a key file's text
// (unencrypted unless said otherwise) and returns the altered text.

// The key file with `blob` as its own public key (outside the private section).
QString withPublicKeyBlob(const QString &text, const QByteArray &blob);

// The container's own public-key blob.
QByteArray publicKeyBlobOf(const QString &text);

// An unencrypted Ed25519 key file whose private section states `publicKey`
// beside its seed, and after it when `alsoAfterSeed`.
QString withEd25519KeyBesideSeed(const QString &text, const QByteArray &publicKey, bool alsoAfterSeed);

// An unencrypted Ed25519 key file whose secret (the seed, then the public
// key) ends in `publicKey`, while both stated public keys stay its own.
QString withEd25519SecretEndingIn(const QString &text, const QByteArray &publicKey);

// An unencrypted RSA key file whose private section holds the modulus of
// `other` beside its own exponents and primes (e, d, iqmp, p, q), and that
// states `other`'s public key as its own: both halves name the other key.
QString withRsaModulusOf(const QString &text, const QString &other);

// An unencrypted RSA key file that keeps its modulus and exponents (and so
// its public key) but holds `other`'s primes and CRT value (iqmp, p, q).
QString withRsaPrimesOf(const QString &text, const QString &other);
