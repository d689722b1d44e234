#pragma once

#include <QString>
#include <QStringView>

// Text from outside (host names, server messages) made safe for one log
// line: a control character or line break in it could otherwise end the
// line, forge a following one or drive the terminal that shows the log.
namespace LogText {

// Backslash, line feed, carriage return and tab become \\, \n, \r and \t;
// every other control character \xHH, and the line and paragraph
// separators \u2028 and \u2029. Everything else is kept as it is.
QString escaped(QStringView text);

} // namespace LogText
