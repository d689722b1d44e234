#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// A remote file's bytes as text the editor can give back unchanged. The
// text area keeps paragraphs, not line endings: it reads CRLF, CR and LF
// alike, and its raw text separates paragraphs with U+2029. So the text is
// handed to it with "\n" breaks and its raw text is turned back into the
// file's one line ending; a file that could not come back byte for byte
// (mixed endings, a lone CR, a U+2029 of its own, bytes that are not
// UTF-8) is refused.
struct SFTPEditableText
{
    // With "\n" line breaks.
    QString text;
    // "\n" or "\r\n".
    QString lineEnding;

    // The text of the file named `name`, or the sentence that says why it
    // is not edited in the app.
    static std::variant<SFTPEditableText, QString> decode(const QByteArray &bytes, const QString &name);
    // The file's text from the editor's raw text.
    static QString restored(const QString &rawEditorText, const QString &lineEnding);
};
