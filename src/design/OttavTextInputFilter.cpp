/*
 * Filters text entering a field through TextFieldGuard::guard. Input-method commits are edited in
 * place and sent on, drops are sent again carrying new mime data, and pastes are replaced by a
 * commit of the kept text. When something was left out, the original event is consumed (true) and
 * leftOut is emitted after the kept text has been sent. When nothing changes, false lets the field
 * handle the event itself.
 */
#include "design/OttavTextInputFilter.h"

#include "common/StringExtensions.h"
#include "design/TextInsertion.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>

#include <algorithm>

namespace {

bool isLineBreak(QChar c)
{
    // Besides the ASCII breaks, this counts U+0085, the line separator and the paragraph
    // separator.
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

QString firstLine(const QString &text)
{
    // For "\n\nab\ncd", begin lands on 'a' and end on the '\n' after 'b', giving "ab"; empty or
    // all-break text gives an empty string.
    const auto begin = std::find_if_not(text.cbegin(), text.cend(), isLineBreak);
    const auto end = std::find_if(begin, text.cend(), isLineBreak);
    return QString(begin, end - begin);
}

} // namespace

OttavTextInputFilter::OttavTextInputFilter(QObject *parent)
    : TextFieldGuard(parent)
{
}

void OttavTextInputFilter::setSingleLine(bool singleLine)
{
    if (m_singleLine == singleLine)
        return;
    m_singleLine = singleLine;
    Q_EMIT singleLineChanged();
}

QString OttavTextInputFilter::kept(const QString &text, bool singleLine)
{
    QString result = singleLine ? firstLine(text) : text;
    if (singleLine)
        result.removeIf(breaksSingleLine);
    else
        result.removeIf(isKeyControl);
    return result;
}

void OttavTextInputFilter::insert(const QString &text)
{
    if (text.isEmpty())
        return;
    // A commit with no pre-edit replaces the field's selection, or inserts at the cursor.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(m_target, &commit);
}

bool OttavTextInputFilter::filterInputMethod(QEvent *event)
{
    auto *input = static_cast<QInputMethodEvent *>(event);
    const QString commit = kept(input->commitString(), m_singleLine);
    if (commit == input->commitString())
        return false;
    // The replacement span is kept, so the shortened commit still replaces the same text the input
    // method meant.
    input->setCommitString(commit, input->replacementStart(), input->replacementLength());
    // Given on to the field as changed, then said.
    QCoreApplication::sendEvent(m_target, input);
    Q_EMIT leftOut();
    return true;
}

bool OttavTextInputFilter::filterDrop(QEvent *event, const QString &text)
{
    // Dropped again with the kept text, where the pointer let go.
    auto *drop = static_cast<QDropEvent *>(event);
    QMimeData keptData;
    keptData.setText(text);
    QDropEvent keptDrop(drop->position(), drop->possibleActions(), &keptData, drop->buttons(), drop->modifiers());
    QCoreApplication::sendEvent(m_target, &keptDrop);
    // The outcome of the resent drop is copied back so the drag source sees what the field did
    // with it.
    drop->setDropAction(keptDrop.dropAction());
    drop->setAccepted(keptDrop.isAccepted());
    Q_EMIT leftOut();
    return true;
}

bool OttavTextInputFilter::guard(QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return filterInputMethod(event);
    const std::optional<TextInsertion> insertion = TextInsertion::of(event);
    // Typed keys and events that insert no text pass through untouched.
    if (!insertion || insertion->way == TextInsertion::Way::Typed)
        return false;
    const QString text = kept(insertion->text, m_singleLine);
    if (text == insertion->text)
        return false;
    switch (insertion->way) {
    case TextInsertion::Way::Dropped:
        return filterDrop(event, text);
    case TextInsertion::Way::PastedByMiddleButton:
        // The press is held back with the release, which pastes at the
        // cursor, as a text field's own middle-button paste does.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        // The selection is dropped so the commit lands at the cursor instead of replacing the
        // selected text.
        QMetaObject::invokeMethod(m_target, "deselect");
        break;
    case TextInsertion::Way::PastedByKeyboard:
    case TextInsertion::Way::InputMethod:
    // Typed returned earlier; it is listed only to cover every case of the switch.
    case TextInsertion::Way::Typed:
        break;
    }
    insert(text);
    Q_EMIT leftOut();
    return true;
}
