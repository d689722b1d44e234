/*
 * Builds the exception with a what() text that names the file, quoted through VisibleText. The raw
 * filename and the kind are kept alongside it for callers.
 */
#include "sftp/SFTPBrowserConflictError.h"

#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

SFTPBrowserConflictError::SFTPBrowserConflictError(Kind kind, const QString &filename)
    : std::runtime_error((u"Couldn't find an available Keep Both name for "_s + VisibleText::quoted(filename) + u"."_s)
                             .toStdString())
    , m_kind(kind)
    , m_filename(filename)
{
}

SFTPBrowserConflictError SFTPBrowserConflictError::noAvailableKeepBothName(const QString &filename)
{
    return SFTPBrowserConflictError(Kind::NoAvailableKeepBothName, filename);
}
