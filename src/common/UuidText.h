#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Ids are stored and compared as upper-case 8-4-4-4-12 text without braces.
namespace UuidText {

QString toString(const QUuid &id);
// Accepts exactly the 8-4-4-4-12 form in either case; anything else (braces,
// surrounding white space, a trailing line feed) is no id.
std::optional<QUuid> parse(const QString &text);
QUuid make();

} // namespace UuidText
