#pragma once

#include "design/TextFieldGuard.h"

#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Keeps control characters, and in a single-line field line breaks, out of
// a text field (a TextField or a TextArea): what is pasted (by keyboard or
// by the middle button), committed by an input method or dropped comes in
// without them, before the field sees it. A single-line field keeps the
// first line of a paste of several. Typed keys are the field's own: it
// never types a control, and Return and Tab act as keys. Whenever something
// was left out, `leftOut` is emitted after the rest went in. Text set from
// code is not looked at.
class OttavTextInputFilter : public TextFieldGuard
{
    Q_OBJECT
    QML_ELEMENT

    /// One line (names, addresses, values): line breaks and tabs are left
    /// out too. Otherwise (commands) tabs and line breaks stay.
    Q_PROPERTY(bool singleLine READ isSingleLine WRITE setSingleLine NOTIFY singleLineChanged)

public:
    explicit OttavTextInputFilter(QObject *parent = nullptr);

    bool isSingleLine() const { return m_singleLine; }
    void setSingleLine(bool singleLine);

    // What a field keeps of text that comes in. One line: the first line
    // that holds anything (leading line breaks skipped), without control
    // characters or tabs. Several lines: the text without control
    // characters other than tabs, line feeds and carriage returns.
    static QString kept(const QString &text, bool singleLine);

Q_SIGNALS:
    void singleLineChanged();
    void leftOut();

protected:
    bool guard(QEvent *event) override;

private:
    // Puts the text in the selection's place, as an input method's commit:
    // one undo step, and the field's edit signals as for a paste.
    void insert(const QString &text);
    bool filterInputMethod(QEvent *event);
    bool filterDrop(QEvent *event, const QString &text);

    bool m_singleLine = true;
};
