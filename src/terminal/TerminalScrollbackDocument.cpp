/*
 * Writes the exported scrollback text to the chosen path as UTF-8 through StoreFile, turning a
 * failed write into its error text.
 */
#include "terminal/TerminalScrollbackDocument.h"

#include "platform/StoreFile.h"

using namespace Qt::StringLiterals;

const QString TerminalScrollbackDocument::fallbackFileName = u"Ottavel Scrollback.txt"_s;

std::optional<QString> TerminalScrollbackDocument::write(const QString &path) const
{
    QString error;
    if (!StoreFile::replace(path, text.toUtf8(), &error))
        return error;
    return std::nullopt;
}
