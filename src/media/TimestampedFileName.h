#pragma once

#include <QDateTime>
#include <QString>

// Names captured photos and videos, uploads, attachments and exported
// scrollback: the prefix, "_", the local date and time as yyyyMMdd_HHmmss
// (in the current locale, calendar and time zone), "." and the extension.
// Two names made in the same second are the same; there is no counter.
//
// Prefixes often come from host names, so neither part may steer the name
// into another folder: path separators become "_" and runs of dots collapse
// to one, so the result never holds "/" or "..".
QString timestampedFileName(const QString &prefix, const QString &extension,
                            const QDateTime &when = QDateTime::currentDateTime());
