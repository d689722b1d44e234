/*
 * Turns a remote command's failure status and error output into a short, displayable description,
 * with a fixed fallback text.
 */
#include "ssh/SSHCommandError.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString lastLine(const QByteArray &text)
{
    // Walks the lines from the end. Trimming also drops the '\r' of CRLF output, so "warn\nfatal:
    // x\r\n\n" gives "fatal: x".
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

SSHCommandError::SSHCommandError(int exitStatus, const QByteArray &standardError)
    : m_exitStatus(exitStatus)
    , m_description(VisibleText::visible(shortenedForDisplay(lastLine(standardError), maximumLineLength)))
{
    // Empty when the command wrote nothing, or only blank lines, to its error output.
    if (m_description.isEmpty())
        m_description = u"The command on the server failed with exit status %1."_s.arg(exitStatus);
    // Kept as a member so the pointer that what() returns stays valid for the exception's
    // lifetime.
    m_what = m_description.toStdString();
}
