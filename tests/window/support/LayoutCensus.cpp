#include "window/support/LayoutCensus.h"

#include "common/VisibleText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A field narrower than this many average characters cannot show a word.
constexpr qreal minimumFieldCharacters = 5;
// Anti-aliased edges and rounding: touching by a pixel or two is not an
// overlap, nor is a one-pixel hairline past an edge.
constexpr qreal slack = 2;

enum class LeafKind { text, field, control, terminal };

// One thing a person reads or presses, where it is drawn in the scene.
struct Leaf
{
    QQuickItem *item = nullptr;
    LeafKind kind = LeafKind::text;
    // What clipping ancestors leave of it.
    QRectF shown;
    // The popup item holding it; null for the window's own content.
    QQuickItem *layer = nullptr;
    // The button or field it is drawn inside, for texts of a control.
    QQuickItem *unit = nullptr;
};

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText");
}

bool isField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isTerminal(const QQuickItem *item)
{
    return item->inherits("TerminalEmulatorView");
}

// Controls a person presses or sets as one thing.
bool isControl(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")
        || item->inherits("QQuickSpinBox") || item->inherits("QQuickSlider");
}

bool hasControlInside(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && (isControl(child) || isField(child) || hasControlInside(child)))
            return true;
    }
    return false;
}

QString textOf(const QQuickItem *item)
{
    return item->property("text").toString();
}

// The part of the item that draws: the laid-out text for a text (which may
// run past the item's own box), the whole box otherwise.
QRectF drawnRect(QQuickItem *item)
{
    const QRectF local = isText(item) ? item->boundingRect() : QRectF(0, 0, item->width(), item->height());
    return item->mapRectToScene(local);
}

// The scene rectangle of the item left after every clipping ancestor, and
// whether anything is left.
QRectF clippedRect(QQuickItem *item, QRectF rect)
{
    for (QQuickItem *parent = item->parentItem(); parent && !rect.isEmpty(); parent = parent->parentItem()) {
        if (parent->clip())
            rect &= parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
    }
    return rect;
}

QQuickItem *layerOf(QQuickItem *item)
{
    for (QQuickItem *parent = item; parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickPopupItem"))
            return parent;
    }
    return nullptr;
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent == ancestor)
            return true;
    }
    return false;
}

bool contains(const QRectF &outer, const QRectF &inner)
{
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack
        && inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

bool overlaps(const QRectF &a, const QRectF &b)
{
    const QRectF both = a & b;
    return both.width() > slack && both.height() > slack;
}

QString rectText(const QRectF &rect)
{
    return u"(%1,%2 %3x%4)"_s.arg(qRound(rect.x())).arg(qRound(rect.y())).arg(qRound(rect.width())).arg(qRound(rect.height()));
}

// An ellipsis or lines left out where the design did not ask for them.
// Designs cut data in the middle (an address, a fingerprint, whose two ends
// both matter) or after a set number of lines; a line a fraction of a pixel
// too wide for its box is drawn whole, though Qt counts it as truncated.
bool isCutOff(const QQuickItem *item)
{
    if (!isText(item) || !item->property("truncated").toBool())
        return false;
    const int lineLimit = item->property("maximumLineCount").toInt();
    if (item->property("elide").toInt() == Qt::ElideMiddle || (lineLimit > 1 && lineLimit < INT_MAX))
        return false;
    const bool wraps = item->property("wrapMode").toInt() != 0;
    return wraps || item->implicitWidth() > item->width() + 1;
}

// Whether some installed font draws every character of the text in the
// item's font, as Qt's font fallback finds them: a missing one is drawn as
// a box.
bool drawsEveryCharacter(const QQuickItem *item)
{
    static QHash<QString, bool> known;
    const QFont font = item->property("font").value<QFont>();
    const QString text = textOf(item);
    const QString key = font.key() + u'\n' + text;
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    bool drawn = true;
    for (const QGlyphRun &run : layout.glyphRuns())
        drawn = drawn && !run.glyphIndexes().contains(0);
    known.insert(key, drawn);
    return drawn;
}

bool showsOutsideName(const QQuickItem *item)
{
    return textOf(item).contains(LayoutCensus::outsideNameMarkup);
}

// Qt's automatic format reads any tag as rich text.
bool readsOutsideMarkup(const QQuickItem *item)
{
    return item->property("textFormat").toInt() != Qt::PlainText && showsOutsideName(item);
}

// A text holding a control or bidirectional formatting character as it is,
// which moves, reverses or restyles what is drawn after it. Line breaks are
// the app's own, and isolates keep a name's direction to itself.
bool showsHiddenCharacter(const QQuickItem *item)
{
    const QList<uint> characters = textOf(item).toUcs4();
    return std::ranges::any_of(characters, [](uint c) {
        return VisibleText::isHidden(c) && c != u'\n' && !(c >= 0x2066 && c <= 0x2069);
    });
}

// A text that a clipping box inside its scroll view (or, outside any, in
// its window) cuts: scrolling brings back what the edges of a list or form
// hide, nothing brings back the rest.
bool isClippedByItsBox(QQuickItem *item)
{
    const QRectF drawn = drawnRect(item);
    QRectF rect = drawn;
    for (QQuickItem *parent = item->parentItem(); parent && !parent->inherits("QQuickFlickable");
         parent = parent->parentItem()) {
        if (parent->clip())
            rect &= parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
    }
    return rect.width() < drawn.width() - slack || rect.height() < drawn.height() - slack;
}

// Every leaf shown in the window, in item order.
QList<Leaf> shownLeaves(QQuickWindow *window)
{
    QList<Leaf> leaves;
    const std::function<void(QQuickItem *, QQuickItem *)> visit = [&](QQuickItem *item, QQuickItem *unit) {
        if (!item->isVisible() || item->opacity() < 0.01)
            return;
        Leaf leaf{item, LeafKind::text, {}, nullptr, unit};
        bool descend = true;
        if (isTerminal(item)) {
            leaf.kind = LeafKind::terminal;
            descend = false;
        } else if (!unit && isField(item)) {
            leaf.kind = LeafKind::field;
            unit = item;
        } else if (!unit && isControl(item) && !hasControlInside(item)) {
            leaf.kind = LeafKind::control;
            unit = item;
        } else if (!isText(item) || textOf(item).trimmed().isEmpty()) {
            leaf.item = nullptr;
        }
        if (leaf.item && item->width() > 0 && item->height() > 0) {
            leaf.shown = clippedRect(item, drawnRect(item));
            leaf.layer = layerOf(item);
            if (!leaf.shown.isEmpty())
                leaves << leaf;
        }
        if (descend) {
            for (QQuickItem *child : item->childItems())
                visit(child, unit);
        }
    };
    visit(window->contentItem(), nullptr);
    return leaves;
}

QList<Leaf> leavesOf(QQuickWindow *window, QQuickItem *layer)
{
    QList<Leaf> leaves = shownLeaves(window);
    leaves.removeIf([&](const Leaf &leaf) { return leaf.layer != layer; });
    return leaves;
}

// The leaf past the window's edges, its popup's, or its own button's.
QStringList outsideFaults(const Leaf &leaf, QQuickWindow *window)
{
    const QString name = LayoutCensus::describe(leaf.item) + u' ' + rectText(leaf.shown);
    QStringList found;
    if (!contains(QRectF(0, 0, window->width(), window->height()), leaf.shown))
        found << u"outside the window: "_s + name;
    if (leaf.layer) {
        const QRectF popup = clippedRect(leaf.layer, drawnRect(leaf.layer));
        if (!contains(popup, leaf.shown))
            found << u"outside its popup %1: %2"_s.arg(LayoutCensus::describe(leaf.layer) + rectText(popup), name);
    }
    if (leaf.unit && leaf.unit != leaf.item && !contains(drawnRect(leaf.unit), leaf.shown))
        found << u"outside its control %1: %2"_s.arg(LayoutCensus::describe(leaf.unit), name);
    return found;
}

} // namespace

LayoutCensus::LayoutCensus(QSet<QString> overlaysOverTerminal)
    : m_overlaysOverTerminal(std::move(overlaysOverTerminal))
{
}

QString LayoutCensus::describe(QQuickItem *item)
{
    static const QRegularExpression generated(u"_QMLTYPE_\\d+|_QML_\\d+|^QQuick"_s);
    QString type = QString::fromLatin1(item->metaObject()->className()).remove(generated);
    if (!item->objectName().isEmpty())
        type += u" \"%1\""_s.arg(item->objectName());
    QString text = textOf(item).simplified();
    if (text.size() > 40)
        text = text.left(39) + u'\u2026';
    if (!text.isEmpty())
        type += u" '%1'"_s.arg(text);
    return type;
}

bool LayoutCensus::isIntendedOverlay(QQuickItem *a, QQuickItem *b) const
{
    const auto floatsOverTerminal = [&](QQuickItem *item) {
        for (QQuickItem *parent = item; parent; parent = parent->parentItem()) {
            if (m_overlaysOverTerminal.contains(parent->objectName()))
                return true;
        }
        return false;
    };
    return (isTerminal(a) && floatsOverTerminal(b)) || (isTerminal(b) && floatsOverTerminal(a));
}

QStringList LayoutCensus::containmentFaults(QQuickWindow *window, QQuickItem *layer)
{
    QStringList found;
    for (const Leaf &leaf : leavesOf(window, layer))
        found << outsideFaults(leaf, window);
    return found;
}

QStringList LayoutCensus::faults(QQuickWindow *window, QQuickItem *layer) const
{
    const QList<Leaf> leaves = leavesOf(window, layer);
    QStringList found;
    for (const Leaf &leaf : leaves) {
        const QString name = describe(leaf.item) + u' ' + rectText(leaf.shown);
        found << outsideFaults(leaf, window);
        if (isText(leaf.item) && !drawsEveryCharacter(leaf.item))
            found << u"drawn with boxes for characters no font has: "_s + name;
        if (isText(leaf.item) && isClippedByItsBox(leaf.item))
            found << u"cut by the box around it: "_s + name;
        if (isCutOff(leaf.item) && !showsOutsideName(leaf.item))
            found << u"cut off: "_s + name;
        if (isText(leaf.item) && readsOutsideMarkup(leaf.item))
            found << u"outside text read as markup: "_s + name;
        if (isText(leaf.item) && showsHiddenCharacter(leaf.item))
            found << u"control or bidirectional formatting characters shown as they are: "_s + name;
        if (leaf.kind == LeafKind::field && !leaf.item->property("readOnly").toBool()) {
            const qreal padding = leaf.item->property("leftPadding").toReal() + leaf.item->property("rightPadding").toReal();
            const qreal needed = QFontMetricsF(leaf.item->property("font").value<QFont>()).averageCharWidth()
                                 * minimumFieldCharacters;
            if (leaf.shown.width() - padding < needed)
                found << u"too narrow to type in (%1 px of text): %2"_s.arg(qRound(leaf.shown.width() - padding)).arg(name);
        }
    }
    for (qsizetype i = 0; i < leaves.size(); ++i) {
        const Leaf &a = leaves[i];
        if (a.unit && a.unit != a.item)
            continue;
        for (qsizetype j = i + 1; j < leaves.size(); ++j) {
            const Leaf &b = leaves[j];
            if ((b.unit && b.unit != b.item) || !overlaps(a.shown, b.shown))
                continue;
            if (isAncestor(a.item, b.item) || isAncestor(b.item, a.item) || isIntendedOverlay(a.item, b.item))
                continue;
            found << u"overlap: %1 %2 and %3 %4"_s.arg(describe(a.item), rectText(a.shown), describe(b.item),
                                                        rectText(b.shown));
        }
    }
    return found;
}

QString LayoutCensus::layoutSignature(QQuickWindow *window)
{
    QString signature;
    for (const Leaf &leaf : shownLeaves(window)) {
        signature += rectText(leaf.shown);
        signature += QString::number(leaf.item->opacity(), 'f', 2);
    }
    return signature;
}
