#include "hosts/PrivateKeyTextLimit.h"

#include "keys/OpenSSHPrivateKeyImport.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Counted without making the bytes: a surrogate pair takes four.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

// Text a key press types: printable characters and line breaks, not the
// control codes of Backspace, Delete or Ctrl shortcuts.
bool typesText(const QString &text)
{
    return !text.isEmpty() && (text.front().isPrint() || text.front() == u'\r' || text.front() == u'\t');
}

QString clipboardText(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    return data && data->hasText() ? data->text() : QString();
}

} // namespace

PrivateKeyTextLimit::PrivateKeyTextLimit(QObject *parent)
    : QObject(parent)
{
}

void PrivateKeyTextLimit::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (target)
        target->installEventFilter(this);
    Q_EMIT targetChanged();
}

bool PrivateKeyTextLimit::fits(QStringView text, QStringView selected, QStringView inserted)
{
    return utf8Size(text) - utf8Size(selected) + utf8Size(inserted) <= maximumPrivateKeyTextSize;
}

std::optional<PrivateKeyTextLimit::Insertion> PrivateKeyTextLimit::insertionOf(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return Insertion{clipboardText(QClipboard::Clipboard)};
        if (typesText(key->text()))
            return Insertion{key->text()};
        return std::nullopt;
    }
    case QEvent::InputMethod: {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        // The preedit text is laid out in the field too while it is composed.
        return Insertion{input->commitString() + input->preeditString()};
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // X11's middle-button paste of the selection, at the pointer.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return std::nullopt;
        return Insertion{clipboardText(QClipboard::Selection), false};
    }
    case QEvent::Drop: {
        const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
        return Insertion{data && data->hasText() ? data->text() : QString(), false};
    }
    default:
        return std::nullopt;
    }
}

bool PrivateKeyTextLimit::isRefused(const Insertion &insertion) const
{
    // UTF-8 takes at most three bytes a UTF-16 unit: most fields are far
    // below the bound without reading their text.
    const qsizetype length = m_target->property("length").toLongLong();
    if ((length + insertion.text.size()) * 3 <= maximumPrivateKeyTextSize)
        return false;
    const QString text = m_target->property("text").toString();
    const QString selected = insertion.replacesSelection ? m_target->property("selectedText").toString() : QString();
    return !fits(text, selected, insertion.text);
}

bool PrivateKeyTextLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    const std::optional<Insertion> insertion = insertionOf(event);
    if (!insertion || !isRefused(*insertion))
        return false;
    event->accept();
    // One refusal per paste, not one for the press and one for the release.
    if (event->type() != QEvent::MouseButtonRelease)
        Q_EMIT refused();
    return true;
}
