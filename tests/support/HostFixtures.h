#pragma once

#include "records/Host.h"

#include <QUuid>

// A distinct, readable id per number: "0000000N-0000-0000-0000-000000000000".
QUuid testHostId(uint n);

// A host with the given identity fields and every other field at its default.
Host testHost(uint idNumber, const QString &name, const QString &hostname = QStringLiteral("example.com"),
              const QString &username = QStringLiteral("root"), qint64 port = 22);
