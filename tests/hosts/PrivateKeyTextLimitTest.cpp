/*
 * Checks PrivateKeyTextLimit::fits against maximumPrivateKeyTextSize with a table of edits. Each
 * case gives the field's text, the selection the edit replaces and the inserted text, and whether
 * the result fits. The cases sit on the bound's edge, with one-, two-, three- and four-byte
 * characters.
 */
#include "hosts/PrivateKeyTextLimit.h"
#include "keys/OpenSSHPrivateKeyImport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The field's bound is the key text's, in bytes of UTF-8, with the selection
// an insertion replaces given back first.
TEST(PrivateKeyTextLimit, FitsCountsBytesOfUTF8AfterTheSelectionIsReplaced)
{
    // ASCII letters are one UTF-8 byte each, so this text's length in characters equals its size
    // in bytes.
    const auto ascii = [](qsizetype bytes) { return QString(bytes, u'k'); };
    const qsizetype bound = maximumPrivateKeyTextSize;
    struct Case {
        const char *name;
        QString text;
        QString selected;
        QString inserted;
        bool fits;
    };
    // An emoji is two UTF-16 units but four UTF-8 bytes, so it needs four free bytes. A replaced
    // 10-byte selection frees 10 bytes: 10 inserted lands on the bound, 11 goes one past.
    const Case cases[] = {
        {"a whole bound pasted into an empty field", {}, {}, ascii(bound), true},
        {"a byte past the bound", {}, {}, ascii(bound + 1), false},
        {"a typed byte at the bound", ascii(bound), {}, u"a"_s, false},
        {"a two-byte letter in the last two bytes", ascii(bound - 2), {}, u"\u00e9"_s, true},
        {"a three-byte sign in the last two bytes", ascii(bound - 2), {}, u"\u20ac"_s, false},
        {"an emoji (a surrogate pair) in the last four bytes", ascii(bound - 4), {}, u"\U0001F600"_s, true},
        {"an emoji in the last three bytes", ascii(bound - 3), {}, u"\U0001F600"_s, false},
        {"multi-byte text filling the bound", QString(bound / 3, u'\u20ac'), {}, u"a"_s, true},
        {"multi-byte text at the bound", QString(bound / 3, u'\u20ac'), {}, u"ab"_s, false},
        {"a replaced selection makes room", ascii(bound), ascii(10), ascii(10), true},
        {"a replaced selection, one byte short", ascii(bound), ascii(10), ascii(11), false},
    };
    // The case's name goes into the failure message.
    for (const Case &c : cases)
        EXPECT_EQ(PrivateKeyTextLimit::fits(c.text, c.selected, c.inserted), c.fits) << c.name;
}
