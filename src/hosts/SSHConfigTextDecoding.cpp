/*
 * Decodes config bytes: drops a UTF-8 byte-order mark, decodes strict UTF-8, and falls back to
 * Latin-1 on any error.
 */
#include "hosts/SSHConfigTextDecoding.h"

#include <QStringDecoder>

QString decodeSSHConfigText(const QByteArray &bytes)
{
    // The mark is three bytes, hence sliced(3).
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    const QByteArrayView content = QByteArrayView(bytes).startsWith(byteOrderMark)
                                       ? QByteArrayView(bytes).sliced(3)
                                       : QByteArrayView(bytes);
    // QString::fromUtf8 would replace invalid sequences silently; the
    // decoder's error flag tells them.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder is stateless, so a sequence cut off at the end counts as an error.
    QString text = utf8.decode(content);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(content);
}
