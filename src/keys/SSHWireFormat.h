#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The SSH binary encodings of RFC 4251 used by key blobs and the OpenSSH
// private-key container. Readers advance `offset` only when the whole value
// is there, and never read past the end of `data`.

// uint32: 4 bytes, big-endian.
void appendSSHUInt32(QByteArray &buffer, quint32 value);
std::optional<quint32> readSSHUInt32(QByteArrayView data, qsizetype &offset);

// string: the byte count as a uint32, then the bytes.
void appendSSHString(QByteArray &buffer, QByteArrayView bytes);
std::optional<QByteArray> readSSHString(QByteArrayView data, qsizetype &offset);

// mpint of a non-negative integer given as big-endian magnitude bytes:
// leading zero bytes are dropped, and one zero byte is put back in front when
// the top bit is set, so the two's-complement value stays positive.
void appendSSHMPInt(QByteArray &buffer, QByteArrayView magnitude);
