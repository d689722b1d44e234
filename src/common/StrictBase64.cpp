/*
 * Checks the length, the padding and the alphabet itself before handing the text to Qt's decoder,
 * which then catches anything still malformed.
 */
#include "common/StrictBase64.h"

namespace StrictBase64 {

namespace {

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<QByteArray> decode(QByteArrayView text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // At most two "=" count as padding, so "Q===" keeps "Q=" as its body, and the alphabet check
    // rejects it.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const QByteArrayView body = text.first(text.size() - padding);
    for (const char c : body) {
        if (!isAlphabet(c))
            return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(*result);
}

} // namespace StrictBase64
