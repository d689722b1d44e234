#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Standard Base64 (RFC 4648 alphabet) decoded strictly: the length must be a
// multiple of four, padding is required and may only end the text, and any
// other character, white space and line breaks included, rejects the whole
// input. Qt's own decoder accepts missing padding, which key fields must not.
namespace StrictBase64 {

std::optional<QByteArray> decode(QByteArrayView text);

} // namespace StrictBase64
