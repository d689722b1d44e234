/*
 * Writes the file under EXPECT checks, so a failed open or short write fails the test but still
 * returns the path.
 */
#include "support/WrittenFile.h"

#include <QFile>

#include <gtest/gtest.h>

QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}
