#pragma once

#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// What a person sees of one window at one moment, checked for the faults
// that make a screen unreadable or untouchable at some width:
// - a visible text, field or button that lies outside the window, outside
//   the popup (sheet, alert, menu) that holds it, or a text outside its own
//   button;
// - two visible texts or controls over one another;
// - a text cut off with an ellipsis (other than an outside name, which may
//   be as long as it likes), or with characters no font draws;
// - a field too narrow to show a few characters;
// - a text that reads an outside name's markup as markup, or shows control
//   and bidirectional formatting characters as they are.
// The units compared are the leaves a person reads or presses: texts,
// fields, a button with everything drawn inside it, the terminal; what
// clipping scroll views hide is left out, and each popup is compared on its
// own, above the window.
class LayoutCensus
{
public:
    // Items by objectName that float over the terminal on purpose (the
    // search bar, banners, the Live button): they are not reported for
    // lying over its cells, but they are over anything else.
    explicit LayoutCensus(QSet<QString> overlaysOverTerminal);

    // Markup that outside names (hosts, files, snippets) in a census may
    // hold, and that none of the app's own texts has: a text holding it
    // shows an outside name.
    static constexpr QStringView outsideNameMarkup = u"<img src=\"x\"><b>";

    // The faults among what `layer` (a popup item, or null for the window's
    // own content) shows as it is drawn now, one line each. What lies under
    // a popup is a layer of its own, looked at before the popup opened.
    QStringList faults(QQuickWindow *window, QQuickItem *layer) const;
    // Only the first of those faults: what of `layer` lies outside the
    // window, outside its popup, or outside its own button.
    static QStringList containmentFaults(QQuickWindow *window, QQuickItem *layer);
    // A summary of where every leaf is, which changes while anything moves
    // or fades: equal twice in a row means the window has settled.
    static QString layoutSignature(QQuickWindow *window);
    // A short description of an item for fault lines: its QML type,
    // objectName and text.
    static QString describe(QQuickItem *item);

private:
    bool isIntendedOverlay(QQuickItem *a, QQuickItem *b) const;

    QSet<QString> m_overlaysOverTerminal;
};
