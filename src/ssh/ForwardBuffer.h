#pragma once

#include <QByteArray>

#include <algorithm>

// The bytes waiting to go one way through a forwarded connection: read in at
// the back, written out from the front. Taking bytes from the front moves an
// offset only (what is left moves down once the front has passed half of
// what is held), so a full buffer written out in small pieces is not copied
// over and over. Readers write into the back in place (fill()), so no byte
// is copied on its way in either.
class ForwardBuffer
{
public:
    qsizetype size() const { return m_bytes.size() - m_start; }
    bool isEmpty() const { return size() == 0; }
    const char *data() const { return m_bytes.constData() + m_start; }
    // Calls `read(char *into, qsizetype room)` with room for `room` more
    // bytes at the back and keeps as many as it returns (none for 0 or a
    // negative result, which is passed back as it is).
    template <typename Read>
    auto fill(qsizetype room, Read read)
    {
        const qsizetype end = m_bytes.size();
        // The new bytes are left uninitialised, and a shorter size keeps the
        // allocation, so making room costs nothing once the buffer is warm.
        m_bytes.resize(end + room);
        const auto result = read(m_bytes.data() + end, room);
        m_bytes.resize(end + std::clamp<qsizetype>(qsizetype(result), 0, room));
        return result;
    }
    // Drops `count` bytes (at most size()) from the front.
    void consume(qsizetype count);

private:
    QByteArray m_bytes;
    qsizetype m_start = 0;
};
