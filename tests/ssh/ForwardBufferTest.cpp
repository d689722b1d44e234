#include "ssh/ForwardBuffer.h"

#include <gtest/gtest.h>

// Bytes come out in the order they went in, whatever the pieces taken from
// the front and however the rest was moved down meanwhile.
TEST(ForwardBuffer, KeepsOrderAcrossPartialTakes)
{
    ForwardBuffer buffer;
    QByteArray sent;
    QByteArray received;
    const int takes[] = {1, 7, 300, 4096, 2, 65536, 10, 0};
    for (int round = 0; round < 40; ++round) {
        const QByteArray piece(1000 + round * 37, char('a' + round % 26));
        // Room beyond what is written is given back.
        const qsizetype kept = buffer.fill(piece.size() + round, [&](char *into, qsizetype room) {
            EXPECT_EQ(room, piece.size() + round);
            std::copy(piece.cbegin(), piece.cend(), into);
            return piece.size();
        });
        ASSERT_EQ(kept, piece.size());
        // A reader that takes nothing (or fails) leaves the buffer as it was.
        ASSERT_EQ(buffer.fill(4096, [round](char *, qsizetype) { return round % 2 ? 0 : -1; }), round % 2 ? 0 : -1);
        sent += piece;
        const qsizetype take = std::min<qsizetype>(takes[round % std::size(takes)], buffer.size());
        received.append(buffer.data(), take);
        buffer.consume(take);
        ASSERT_EQ(buffer.size(), sent.size() - received.size());
    }
    received.append(buffer.data(), buffer.size());
    buffer.consume(buffer.size());
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(received, sent);
}
