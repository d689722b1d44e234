/*
 * Checks that the six numbers of an OpenSSH RSA private key agree, using OpenSSL big numbers. Each
 * mpint becomes a positive BIGNUM. Scratch numbers and a secure context are allocated, and a
 * failed allocation refuses the key. The checks then run in this order: p and q past 1, p·q = n,
 * lcm(p−1, q−1) built, e·d ≡ 1 modulo that lcm, and iqmp·q ≡ 1 (mod p). Every number is freed with
 * BN_clear_free, so secret values are wiped.
 */
#include "keys/RSAPrivateNumbers.h"

#include <openssl/bn.h>

#include <memory>

namespace {

using Number = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using Context = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Number number()
{
    return Number(BN_new(), &BN_clear_free);
}

// An mpint's two's-complement bytes as a positive number; null for a
// negative one, which no key number is.
Number positive(const QByteArray &mpint)
{
    // A set high bit in the first byte marks a negative mpint. Empty bytes read as zero, which the
    // p and q check refuses.
    if (!mpint.isEmpty() && (quint8(mpint.front()) & 0x80))
        return Number(nullptr, &BN_clear_free);
    return Number(BN_bin2bn(reinterpret_cast<const unsigned char *>(mpint.constData()), int(mpint.size()), nullptr),
                  &BN_clear_free);
}

// a·b mod m is 1.
bool inverses(const BIGNUM *a, const BIGNUM *b, const BIGNUM *m, BN_CTX *context)
{
    const Number product = number();
    // For example, a = 3, b = 7 and m = 10 give 21 mod 10 = 1, so they are inverses.
    return product && BN_mod_mul(product.get(), a, b, m, context) == 1 && BN_is_one(product.get());
}

} // namespace

bool rsaPrivateNumbersAgree(const QList<QByteArray> &mpints)
{
    if (mpints.size() != 6)
        return false;
    const Number n = positive(mpints[0]), e = positive(mpints[1]), d = positive(mpints[2]),
                 iqmp = positive(mpints[3]), p = positive(mpints[4]), q = positive(mpints[5]);
    const Context context(BN_CTX_secure_new(), &BN_CTX_free);
    const Number product = number(), pMinusOne = number(), qMinusOne = number(), gcd = number(), lcm = number(),
                 remainder = number();
    if (!n || !e || !d || !iqmp || !p || !q || !context || !product || !pMinusOne || !qMinusOne || !gcd || !lcm
        || !remainder)
        return false;
    // Refused before the lcm because p or q of 1 would make p−1 or q−1 zero.
    if (BN_cmp(p.get(), BN_value_one()) <= 0 || BN_cmp(q.get(), BN_value_one()) <= 0)
        return false;
    // `product` is reused below for (p−1)(q−1), once this comparison is done.
    if (BN_mul(product.get(), p.get(), q.get(), context.get()) != 1 || BN_cmp(product.get(), n.get()) != 0)
        return false;
    // lcm(p−1, q−1) = (p−1)(q−1) / gcd(p−1, q−1).
    const bool lcmMade = BN_sub(pMinusOne.get(), p.get(), BN_value_one()) == 1
                         && BN_sub(qMinusOne.get(), q.get(), BN_value_one()) == 1
                         && BN_gcd(gcd.get(), pMinusOne.get(), qMinusOne.get(), context.get()) == 1
                         && BN_mul(product.get(), pMinusOne.get(), qMinusOne.get(), context.get()) == 1
                         && BN_div(lcm.get(), remainder.get(), product.get(), gcd.get(), context.get()) == 1;
    // For example, p = 5, q = 11, n = 55 give lcm(4, 10) = 20. With e = 3 and d = 7, 21 mod 20 =
    // 1. With iqmp = 1, 11 mod 5 = 1, so the numbers agree.
    return lcmMade && inverses(e.get(), d.get(), lcm.get(), context.get())
           && inverses(iqmp.get(), q.get(), p.get(), context.get());
}
