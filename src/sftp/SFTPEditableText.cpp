#include "sftp/SFTPEditableText.h"

#include "common/VisibleText.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar paragraphSeparator(0x2029);

QString notUtf8(const QString &name)
{
    return VisibleText::quoted(name) + u" doesn't look like a UTF-8 text file. Download it instead."_s;
}

QString wouldChange(const QString &name)
{
    return VisibleText::quoted(name)
        + u" mixes line endings or holds characters the editor would change, so it can't be edited "
          u"in-app without altering it. Download it instead."_s;
}

} // namespace

std::variant<SFTPEditableText, QString> SFTPEditableText::decode(const QByteArray &bytes, const QString &name)
{
    // A byte-order mark is text like any other: it must come back.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return notUtf8(name);
    const qsizetype crlf = decoded.count(u"\r\n"_s);
    const qsizetype cr = decoded.count(u'\r');
    const qsizetype lf = decoded.count(u'\n');
    // Every CR must open a CRLF, and then every LF must close one.
    const bool isCRLF = crlf > 0 && cr == crlf && lf == crlf;
    if (cr != crlf || (crlf > 0 && !isCRLF) || decoded.contains(paragraphSeparator))
        return wouldChange(name);
    SFTPEditableText text{decoded, isCRLF ? u"\r\n"_s : u"\n"_s};
    if (isCRLF)
        text.text.replace(u"\r\n"_s, u"\n"_s);
    if (restored(QString(text.text).replace(u'\n', paragraphSeparator), text.lineEnding).toUtf8() != bytes)
        return wouldChange(name);
    return text;
}

QString SFTPEditableText::restored(const QString &rawEditorText, const QString &lineEnding)
{
    QString text = rawEditorText;
    // A paste may bring plain line feeds into a paragraph.
    text.replace(u'\n', paragraphSeparator);
    return text.replace(paragraphSeparator, lineEnding);
}
