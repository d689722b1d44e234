#include "ssh/ForwardBuffer.h"

void ForwardBuffer::consume(qsizetype count)
{
    m_start += count;
    if (m_start == m_bytes.size()) {
        // Keeps the allocation for the next bytes.
        m_bytes.resize(0);
        m_start = 0;
    } else if (m_start > m_bytes.size() / 2) {
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
}
