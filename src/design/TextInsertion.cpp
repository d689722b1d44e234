/*
 * Classifies an event bound for a text field by the text it would insert and how. Key presses are
 * either the paste shortcut or printable text, and input-method events give their commit and
 * preedit text. Middle-button presses and releases give the selection clipboard's text, and drops
 * give their MIME text. Every other event yields nothing.
 */
#include "design/TextInsertion.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

// Text a key press types: printable characters and line breaks, not the
// control codes of Backspace, Delete or Ctrl shortcuts.
bool typesText(const QString &text)
{
    // Return yields "\r" and Tab "\t", so both count as typed. Example: "a" gives true, while
    // Backspace's "\b" or an empty text gives false.
    return !text.isEmpty() && (text.front().isPrint() || text.front() == u'\r' || text.front() == u'\t');
}

QString clipboardText(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    return data && data->hasText() ? data->text() : QString();
}

} // namespace

std::optional<TextInsertion> TextInsertion::of(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The paste shortcut is checked before the key's own text, so Ctrl+V counts as a paste of
        // the clipboard's text, which is empty when the clipboard holds no text.
        if (key->matches(QKeySequence::Paste))
            return TextInsertion{clipboardText(QClipboard::Clipboard), Way::PastedByKeyboard};
        if (typesText(key->text()))
            return TextInsertion{key->text(), Way::Typed};
        return std::nullopt;
    }
    case QEvent::InputMethod: {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        // The preedit text is laid out in the field too while it is composed.
        return TextInsertion{input->commitString() + input->preeditString(), Way::InputMethod};
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only where the platform has a selection clipboard; the press and the release each yield
        // the same insertion.
        if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return std::nullopt;
        return TextInsertion{clipboardText(QClipboard::Selection), Way::PastedByMiddleButton};
    }
    case QEvent::Drop: {
        const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
        // A drop without text still counts as an insertion, with empty text.
        return TextInsertion{data && data->hasText() ? data->text() : QString(), Way::Dropped};
    }
    default:
        return std::nullopt;
    }
}
