#include "sftp/SFTPBrowserConflictError.h"

using namespace Qt::StringLiterals;

SFTPBrowserConflictError::SFTPBrowserConflictError(Kind kind, const QString &filename)
    : std::runtime_error((u"Couldn't find an available Keep Both name for \u201C"_s + filename + u"\u201D."_s)
                             .toStdString())
    , m_kind(kind)
    , m_filename(filename)
{
}

SFTPBrowserConflictError SFTPBrowserConflictError::noAvailableKeepBothName(const QString &filename)
{
    return SFTPBrowserConflictError(Kind::NoAvailableKeepBothName, filename);
}
