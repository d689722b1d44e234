#pragma once

#include <QString>

// The same encrypted OpenSSH key text with its header asking for `rounds`
// rounds of bcrypt key derivation, as a hostile file could.
QString withBcryptRounds(const QString &keyText, quint32 rounds);
