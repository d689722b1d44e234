#include "keys/BcryptPbkdf.h"

#include <QScopeGuard>
#include <QtEndian>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr int subkeyCount = 18;
constexpr int sboxEntries = 4 * 256;
constexpr int stateWords = subkeyCount + sboxEntries;

// Blowfish's subkeys and S-boxes.
struct BlowfishState
{
    std::array<quint32, subkeyCount> p{};
    std::array<quint32, sboxEntries> s{};
};

// Blowfish starts from the fractional part of pi in hexadecimal: its first
// 18 words are the subkeys, the next 1,024 the four S-boxes. They are worked
// out once here from Machin's formula, pi = 16·atan(1/5) − 4·atan(1/239),
// in fixed point with guard bits past the last word; nothing is null unless
// OpenSSL runs out of memory.
using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

constexpr int guardBits = 64;
// What BN_div_word returns on failure.
const BN_ULONG divisionFailed = static_cast<BN_ULONG>(-1);
constexpr int fractionBits = stateWords * 32 + guardBits;

// atan(1/x) · 2^fractionBits, summed term by term until the terms vanish.
Number scaledArctanOfInverse(BN_ULONG x)
{
    Number sum(BN_new(), &BN_free);
    Number power(BN_new(), &BN_free);
    Number term(BN_new(), &BN_free);
    if (!sum || !power || !term || !BN_set_word(power.get(), 1) || !BN_lshift(power.get(), power.get(), fractionBits)
        || BN_div_word(power.get(), x) == divisionFailed)
        return Number(nullptr, &BN_free);
    BN_zero(sum.get());
    for (BN_ULONG k = 0; !BN_is_zero(power.get()); ++k) {
        if (!BN_copy(term.get(), power.get()) || BN_div_word(term.get(), 2 * k + 1) == divisionFailed)
            return Number(nullptr, &BN_free);
        const bool added = k % 2 == 0 ? BN_add(sum.get(), sum.get(), term.get())
                                      : BN_sub(sum.get(), sum.get(), term.get());
        if (!added || BN_div_word(power.get(), x * x) == divisionFailed)
            return Number(nullptr, &BN_free);
    }
    return sum;
}

std::optional<BlowfishState> computeInitialState()
{
    Number atanFifth = scaledArctanOfInverse(5);
    Number atan239th = scaledArctanOfInverse(239);
    Number three(BN_new(), &BN_free);
    if (!atanFifth || !atan239th || !three || !BN_mul_word(atanFifth.get(), 16) || !BN_mul_word(atan239th.get(), 4)
        || !BN_sub(atanFifth.get(), atanFifth.get(), atan239th.get()) || !BN_set_word(three.get(), 3)
        || !BN_lshift(three.get(), three.get(), fractionBits) || !BN_sub(atanFifth.get(), atanFifth.get(), three.get())
        || !BN_rshift(atanFifth.get(), atanFifth.get(), guardBits))
        return std::nullopt;
    std::array<unsigned char, stateWords * 4> bytes{};
    if (BN_bn2binpad(atanFifth.get(), bytes.data(), int(bytes.size())) != int(bytes.size()))
        return std::nullopt;
    BlowfishState state;
    for (int i = 0; i < stateWords; ++i) {
        const quint32 word = qFromBigEndian<quint32>(bytes.data() + 4 * i);
        if (i < subkeyCount)
            state.p[i] = word;
        else
            state.s[i - subkeyCount] = word;
    }
    return state;
}

const std::optional<BlowfishState> &initialState()
{
    static const std::optional<BlowfishState> state = computeInitialState();
    return state;
}

quint32 feistel(const BlowfishState &state, quint32 x)
{
    const auto &s = state.s;
    return ((s[x >> 24] + s[256 + ((x >> 16) & 0xff)]) ^ s[512 + ((x >> 8) & 0xff)]) + s[768 + (x & 0xff)];
}

// Two rounds a step, with the halves trading roles instead of places; after
// the sixteen rounds the halves trade places once, as Blowfish's output does.
void encipher(const BlowfishState &state, quint32 &left, quint32 &right)
{
    quint32 l = left;
    quint32 r = right;
    for (int round = 0; round < 16; round += 2) {
        l ^= state.p[round];
        r ^= feistel(state, l);
        r ^= state.p[round + 1];
        l ^= feistel(state, r);
    }
    left = r ^ state.p[17];
    right = l ^ state.p[16];
}

// The next four bytes of `data`, big-endian, starting over at its end.
quint32 streamWord(QByteArrayView data, qsizetype &position)
{
    quint32 word = 0;
    for (int i = 0; i < 4; ++i) {
        if (position >= data.size())
            position = 0;
        word = (word << 8) | quint8(data[position++]);
    }
    return word;
}

// Blowfish's key schedule, with `salt` (when not empty) mixed into every
// block it enciphers: bcrypt's expensive key setup.
void expandState(BlowfishState &state, QByteArrayView key, QByteArrayView salt)
{
    qsizetype keyPosition = 0;
    for (quint32 &subkey : state.p)
        subkey ^= streamWord(key, keyPosition);
    qsizetype saltPosition = 0;
    quint32 left = 0;
    quint32 right = 0;
    const auto next = [&](quint32 &first, quint32 &second) {
        if (!salt.isEmpty()) {
            left ^= streamWord(salt, saltPosition);
            right ^= streamWord(salt, saltPosition);
        }
        encipher(state, left, right);
        first = left;
        second = right;
    };
    for (int i = 0; i < subkeyCount; i += 2)
        next(state.p[i], state.p[i + 1]);
    for (int i = 0; i < sboxEntries; i += 2)
        next(state.s[i], state.s[i + 1]);
}

using Digest = std::array<unsigned char, SHA512_DIGEST_LENGTH>;
using HashBlock = std::array<unsigned char, 32>;

// bcrypt's core on SHA-512 digests: an expensive key schedule, then the
// magic text enciphered 64 times, its words written little-endian.
HashBlock bcryptHash(const BlowfishState &initial, const Digest &passphrase, const Digest &salt)
{
    BlowfishState state = initial;
    const QByteArrayView passphraseView(passphrase.data(), qsizetype(passphrase.size()));
    const QByteArrayView saltView(salt.data(), qsizetype(salt.size()));
    expandState(state, passphraseView, saltView);
    for (int round = 0; round < 64; ++round) {
        expandState(state, saltView, {});
        expandState(state, passphraseView, {});
    }
    constexpr QByteArrayView magic("OxychromaticBlowfishSwatDynamite");
    std::array<quint32, 8> words{};
    qsizetype position = 0;
    for (quint32 &word : words)
        word = streamWord(magic, position);
    for (int round = 0; round < 64; ++round) {
        for (size_t block = 0; block < words.size(); block += 2)
            encipher(state, words[block], words[block + 1]);
    }
    HashBlock out{};
    for (size_t i = 0; i < words.size(); ++i)
        qToLittleEndian(words[i], out.data() + 4 * i);
    OPENSSL_cleanse(&state, sizeof state);
    return out;
}

Digest sha512(QByteArrayView bytes)
{
    Digest digest{};
    SHA512(reinterpret_cast<const unsigned char *>(bytes.data()), size_t(bytes.size()), digest.data());
    return digest;
}

} // namespace

std::optional<QByteArray> bcryptPbkdf(QByteArrayView passphrase, QByteArrayView salt, quint32 rounds,
                                      qsizetype length)
{
    constexpr qsizetype maximumLength = 1024;
    const std::optional<BlowfishState> &initial = initialState();
    if (rounds == 0 || salt.isEmpty() || length <= 0 || length > maximumLength || !initial)
        return std::nullopt;
    // The output is spread over the blocks: byte i of block `count` goes to
    // i·stride + count − 1, so that every block is needed for every part.
    const qsizetype stride = (length + qsizetype(sizeof(HashBlock)) - 1) / qsizetype(sizeof(HashBlock));
    const qsizetype perBlock = (length + stride - 1) / stride;
    Digest passphraseDigest = sha512(passphrase);
    const auto forgetPassphrase = qScopeGuard([&] { OPENSSL_cleanse(passphraseDigest.data(), passphraseDigest.size()); });
    QByteArray key(length, '\0');
    for (quint32 count = 1; qsizetype(count - 1) < stride; ++count) {
        QByteArray countedSalt = salt.toByteArray();
        countedSalt.resize(salt.size() + 4);
        qToBigEndian(count, countedSalt.data() + salt.size());
        HashBlock block = bcryptHash(*initial, passphraseDigest, sha512(countedSalt));
        HashBlock out = block;
        for (quint32 round = 1; round < rounds; ++round) {
            block = bcryptHash(*initial, passphraseDigest,
                               sha512(QByteArrayView(block.data(), qsizetype(block.size()))));
            for (size_t i = 0; i < out.size(); ++i)
                out[i] ^= block[i];
        }
        for (qsizetype i = 0; i < perBlock; ++i) {
            const qsizetype destination = i * stride + qsizetype(count - 1);
            if (destination < length)
                key[destination] = char(out[size_t(i)]);
        }
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(out.data(), out.size());
    }
    return key;
}
