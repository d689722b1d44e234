#include "terminal/TerminalScrollbackDocument.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

const QString TerminalScrollbackDocument::fallbackFileName = u"Ottavel Scrollback.txt"_s;

std::optional<QString> TerminalScrollbackDocument::write(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return file.errorString();
    return std::nullopt;
}
