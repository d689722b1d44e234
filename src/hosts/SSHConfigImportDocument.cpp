/*
 * Turns a picked path into an import document or into alert text. The file is read with a size
 * cap, decoded to text and parsed; any other read outcome becomes a message naming the file. The
 * displayed name falls back to a fixed label when the file name is blank.
 */
#include "hosts/SSHConfigImportDocument.h"

#include "hosts/SSHConfigImportLoadResult.h"
#include "hosts/SSHConfigParser.h"
#include "hosts/SSHConfigTextDecoding.h"
#include "common/TextFolding.h"
#include "platform/RegularFileRead.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

SSHConfigImportLoadResult SSHConfigImportDocument::load(const QString &path)
{
    const QString name = sourceNameFor(path);
    const RegularFileRead file = RegularFileRead::read(path, maximumFileSize);
    switch (file.outcome) {
    case RegularFileRead::Outcome::Read:
        // Each successful load gets a fresh id, even when the same file is picked again.
        return {SSHConfigImportDocument{QUuid::createUuid(), name,
                                        SSHConfigParser::parse(decodeSSHConfigText(file.data))},
                {}};
    case RegularFileRead::Outcome::NotRegular:
        return {std::nullopt, u"\u201C"_s + name + u"\u201D is not a regular file."_s};
    case RegularFileRead::Outcome::TooLarge:
        // The text states 4 MB to match maximumFileSize, 4 × 1024 × 1024 bytes, so the two must
        // change together.
        return {std::nullopt, u"\u201C"_s + name + u"\u201D is larger than 4 MB."_s};
    case RegularFileRead::Outcome::Failed:
        // The platform's own message is shown as it stands, without the file name.
        return {std::nullopt, file.systemMessage};
    }
    Q_UNREACHABLE();
    return {};
}

QString SSHConfigImportDocument::sourceNameFor(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    return TextFolding::trimmed(fileName).isEmpty() ? u"SSH config"_s : fileName;
}
