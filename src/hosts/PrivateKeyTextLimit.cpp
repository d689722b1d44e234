#include "hosts/PrivateKeyTextLimit.h"

#include "keys/OpenSSHPrivateKeyImport.h"

#include <QEvent>

namespace {

// Counted without making the bytes: a surrogate pair takes four.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

} // namespace

PrivateKeyTextLimit::PrivateKeyTextLimit(QObject *parent)
    : TextFieldGuard(parent)
{
}

bool PrivateKeyTextLimit::fits(QStringView text, QStringView selected, QStringView inserted)
{
    return utf8Size(text) - utf8Size(selected) + utf8Size(inserted) <= maximumPrivateKeyTextSize;
}

bool PrivateKeyTextLimit::isRefused(const TextInsertion &insertion) const
{
    // UTF-8 takes at most three bytes a UTF-16 unit: most fields are far
    // below the bound without reading their text.
    const qsizetype length = m_target->property("length").toLongLong();
    if ((length + insertion.text.size()) * 3 <= maximumPrivateKeyTextSize)
        return false;
    const QString text = m_target->property("text").toString();
    const QString selected = insertion.replacesSelection() ? m_target->property("selectedText").toString() : QString();
    return !fits(text, selected, insertion.text);
}

bool PrivateKeyTextLimit::guard(QEvent *event)
{
    const std::optional<TextInsertion> insertion = TextInsertion::of(event);
    if (!insertion || !isRefused(*insertion))
        return false;
    event->accept();
    // One refusal per paste, not one for the press and one for the release.
    if (event->type() != QEvent::MouseButtonRelease)
        Q_EMIT refused();
    return true;
}
