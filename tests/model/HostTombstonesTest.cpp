/*
 * Checks that HostTombstones encodes deleted host ids with their dates as one flat JSON array of
 * id, seconds pairs, and decodes that array back. Decoding rejects the whole input on any
 * malformed pair, and when an id repeats, the later pair wins.
 */
#include "stores/HostTombstones.h"

#include "common/ReferenceDate.h"
#include "support/HostFixtures.h"

#include <gtest/gtest.h>

TEST(HostTombstones, EncodesAFlatArrayOfIdsAndDates)
{
    EXPECT_EQ(HostTombstones::encode({}), QByteArray("[]"));
    const HostTombstoneMap two{
        {testHostId(0xB), ReferenceDate::fromSecondsSinceEpoch(2.5)},
        {testHostId(0xA), ReferenceDate::fromSecondsSinceEpoch(-1)},
    };
    // Pairs come out ordered by id, A before B though B was listed first, with uppercase ids and
    // dates as seconds.
    EXPECT_EQ(HostTombstones::encode(two),
              QByteArray("[\"0000000A-0000-0000-0000-000000000000\",-1,"
                         "\"0000000B-0000-0000-0000-000000000000\",2.5]"));
    EXPECT_EQ(HostTombstones::decode(HostTombstones::encode(two)), two);
}

TEST(HostTombstones, DecodingFailsAsAWholeAndLaterPairsWin)
{
    const char *unreadable[] = {
        "",
        "{\"0000000A-0000-0000-0000-000000000000\":1}",
        "[\"0000000A-0000-0000-0000-000000000000\"]",
        "[\"0000000A-0000-0000-0000-000000000000\",1,\"0000000B-0000-0000-0000-000000000000\"]",
        "[\"{0000000A-0000-0000-0000-000000000000}\",1]",
        "[\"0000000A-0000-0000-0000-000000000000\",\"1\"]",
        "[1,\"0000000A-0000-0000-0000-000000000000\"]",
    };
    // Rejected are empty text, an object, an unpaired id, a braced id, a date given as text and a
    // pair in reversed order.
    for (const char *bytes : unreadable)
        EXPECT_FALSE(HostTombstones::decode(bytes).has_value()) << bytes;

    // Both spellings name one id, so the later date 10 replaces 30.
    EXPECT_EQ(HostTombstones::decode("[\"0000000a-0000-0000-0000-000000000000\",30,"
                                     "\"0000000A-0000-0000-0000-000000000000\",10]"),
              (HostTombstoneMap{{testHostId(0xA), ReferenceDate::fromSecondsSinceEpoch(10)}}));
}
