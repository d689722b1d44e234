#include "support/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

FileDigest FileDigest::of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return {file.size(), hash.result()};
}

std::optional<std::string> copyMismatch(const QString &path, const FileDigest &source)
{
    const FileDigest copy = FileDigest::of(path);
    if (copy.size < 0)
        return "the copy " + path.toStdString() + " could not be read";
    if (copy.size != source.size)
        return "the copy has " + std::to_string(copy.size) + " bytes of " + std::to_string(source.size);
    if (copy.sha256 != source.sha256)
        return "the copy's bytes differ from the source's (SHA-256)";
    return std::nullopt;
}
