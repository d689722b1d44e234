#pragma once

#include <QByteArray>

// The bytes waiting to go one way through a forwarded connection: read in at
// the back, written out from the front. Taking bytes from the front moves an
// offset only (what is left moves down once the front has passed half of
// what is held), so a full buffer written out in small pieces is not copied
// over and over.
class ForwardBuffer
{
public:
    qsizetype size() const { return m_bytes.size() - m_start; }
    bool isEmpty() const { return size() == 0; }
    const char *data() const { return m_bytes.constData() + m_start; }
    void append(const char *bytes, qsizetype count) { m_bytes.append(bytes, count); }
    // Drops `count` bytes (at most size()) from the front.
    void consume(qsizetype count);

private:
    QByteArray m_bytes;
    qsizetype m_start = 0;
};
