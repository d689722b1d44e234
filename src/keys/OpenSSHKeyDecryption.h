#pragma once

#include "keys/OpenSSHKeyContainer.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The private section of an OpenSSH key file in plain bytes, read from the
// file itself: as it stands when the file is not encrypted, or decrypted
// here with the passphrase (the bcrypt KDF with aes128-ctr or aes256-ctr),
// for checks of what the file holds that libssh's reading does not keep.
// Nothing for another cipher or KDF, or when the two check numbers that
// open the section differ (a wrong passphrase). Takes as long as libssh's
// own decryption: callers bound the rounds first.
std::optional<QByteArray> plainPrivateSection(const OpenSSHKeyContainer &container,
                                              const std::optional<QString> &passphrase);
