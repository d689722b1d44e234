/*
 * Writes and reads the SSH uint32, string and mpint encodings on byte arrays. Each reader takes a
 * cursor by reference and moves it only after a complete value was found. A failed read therefore
 * leaves the caller's position where it was, ready for another attempt or an error report.
 */
#include "keys/SSHWireFormat.h"

#include <QtEndian>

void appendSSHUInt32(QByteArray &buffer, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    buffer.append(bytes, sizeof bytes);
}

std::optional<quint32> readSSHUInt32(QByteArrayView data, qsizetype &offset)
{
    // A negative offset, or fewer than four bytes left, is a failure, and offset is left
    // unchanged.
    if (offset < 0 || data.size() - offset < 4)
        return std::nullopt;
    const quint32 value = qFromBigEndian<quint32>(data.data() + offset);
    offset += 4;
    return value;
}

void appendSSHString(QByteArray &buffer, QByteArrayView bytes)
{
    appendSSHUInt32(buffer, quint32(bytes.size()));
    buffer.append(bytes);
}

std::optional<QByteArray> readSSHString(QByteArrayView data, qsizetype &offset)
{
    // Works on a copy of the cursor, so offset moves only when both the length and all the bytes
    // it announces are present.
    qsizetype position = offset;
    const auto length = readSSHUInt32(data, position);
    // Compared in 64 bits: a length near 4 GiB must not wrap around.
    if (!length || quint64(*length) > quint64(data.size() - position))
        return std::nullopt;
    offset = position + qsizetype(*length);
    return data.sliced(position, qsizetype(*length)).toByteArray();
}

void appendSSHMPInt(QByteArray &buffer, QByteArrayView magnitude)
{
    // For example, magnitude 00 00 80 01 is stripped to 80 01. Its top bit is set, so it is
    // written as 00 80 01 with length 3. An empty or all-zero magnitude becomes an empty string,
    // which is how mpint encodes zero.
    while (!magnitude.isEmpty() && magnitude.front() == '\0')
        magnitude = magnitude.sliced(1);
    QByteArray value;
    if (!magnitude.isEmpty() && (quint8(magnitude.front()) & 0x80))
        value.append('\0');
    value.append(magnitude);
    appendSSHString(buffer, value);
}
