#pragma once

#include <QString>

#include <optional>

class QEvent;

// What an event sent to a text field (TextInput or TextEdit) would put into
// it: typed text, a paste by keyboard (the clipboard) or by the middle
// button (X11's selection), an input method's text, a drop. The fields'
// guards read events through this, before the field sees them.
struct TextInsertion
{
    enum class Way {
        Typed,
        PastedByKeyboard,
        PastedByMiddleButton,
        InputMethod,
        Dropped,
    };

    QString text;
    Way way = Way::Typed;

    // Whether the text takes the place of the field's selection: not for a
    // middle-button paste or a drop, which go where the pointer is.
    bool replacesSelection() const { return way != Way::PastedByMiddleButton && way != Way::Dropped; }

    // Nothing for an event that inserts no text (a Backspace, a Ctrl
    // shortcut, a left click).
    static std::optional<TextInsertion> of(QEvent *event);
};
