/*
 * Converts UUIDs to and from text. Output is upper case without braces. Parsing accepts only the
 * bare 8-4-4-4-12 hex form, so braced or malformed text gives nothing.
 */
#include "model/UuidText.h"

#include <QRegularExpression>

namespace UuidText {

QString toString(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QUuid make()
{
    return QUuid::createUuid();
}

} // namespace UuidText
