#include "CensusTour.h"

#include "support/app/ShownMainWindow.h"
#include "window/support/WindowLayers.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int settleTimeoutMs = 3000;
// Each scroll step leaves a fifth of the last view in sight.
constexpr qreal scrollStep = 0.8;

// Items that float over the terminal by design: the search bar and banners
// of the overlay stack, the Live button, the link under the pointer.
const QSet<QString> overlaysOverTerminal{u"overlayStack"_s, u"liveButton"_s, u"linkTarget"_s};

// The vertical lists and forms under `root` with more content than room.
QList<QQuickItem *> scrollables(QQuickItem *root)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickFlickable") && child->property("interactive").toBool()
            && child->property("contentHeight").toReal() > child->height() + 2) {
            found << child;
            continue;
        }
        found << scrollables(child);
    }
    return found;
}

// A stack view slides its pages with animators, which move them on the
// render thread: their positions change only once the slide is over.
bool isStackSliding(QQuickItem *root)
{
    for (QQuickItem *child : root->childItems()) {
        if ((child->inherits("QQuickStackView") && child->property("busy").toBool()) || isStackSliding(child))
            return true;
    }
    return false;
}

} // namespace

CensusTour::CensusTour(ShownMainWindow &main, QString viewName)
    : m_main(main)
    , m_viewName(std::move(viewName))
    , m_census(overlaysOverTerminal)
{
}

void CensusTour::settle()
{
    QString last;
    int stableFrames = 0;
    std::ignore = QTest::qWaitFor(
        [&] {
            m_main.renderFrame();
            const QString now = LayoutCensus::layoutSignature(m_main.window());
            stableFrames = now == last && !isStackSliding(m_main.window()->contentItem()) ? stableFrames + 1 : 0;
            last = now;
            return stableFrames >= 2;
        },
        settleTimeoutMs);
}

QQuickItem *CensusTour::topPopup() const
{
    return WindowLayers::topPopup(m_main.window());
}

void CensusTour::look(const QString &screen)
{
    settle();
    QQuickItem *top = topPopup();
    record(screen, m_census.faults(m_main.window(), top));
    recordWarnings(screen);
    saveScreenshot(screen);
    lookAtScrollPositions(screen, top);
}

void CensusTour::lookAtScrollPositions(const QString &screen, QQuickItem *layer)
{
    for (QQuickItem *scrolled : scrollables(layer ? layer : m_main.window()->contentItem())) {
        const qreal origin = scrolled->property("originY").toReal();
        // A list estimates its extent from the rows it has made so far, and
        // makes more at each step: its end is read again each time, so that
        // no step goes past it, where no person can scroll.
        const auto end = [&] {
            return scrolled->property("originY").toReal() + scrolled->property("contentHeight").toReal()
                - scrolled->height();
        };
        for (qreal y = origin; y < end();) {
            y = std::min(y + scrolled->height() * scrollStep, end());
            scrolled->setProperty("contentY", y);
            settle();
            const QString scrolledScreen = u"%1 (scrolled to %2)"_s.arg(screen).arg(qRound(y));
            record(scrolledScreen, m_census.faults(m_main.window(), layer));
            saveScreenshot(scrolledScreen);
        }
        scrolled->setProperty("contentY", origin);
    }
    recordWarnings(screen);
}

void CensusTour::lookAtPickers(const QString &screen)
{
    QQuickItem *top = topPopup();
    for (QQuickItem *box : ShownMainWindow::itemsNamed(top ? top : m_main.window()->contentItem(), u"pickerBox"_s)) {
        if (!box->isVisible())
            continue;
        ShownMainWindow::scrollIntoView(box);
        QObject *list = box->property("popup").value<QObject *>();
        QMetaObject::invokeMethod(list, "open");
        look(u"%1 › picker %2"_s.arg(screen, box->parentItem()->property("title").toString()));
        QMetaObject::invokeMethod(list, "close");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->property("visible").toBool(); }));
    }
}

bool CensusTour::closeTopPopup()
{
    QQuickItem *top = topPopup();
    QObject *popup = top ? top->parent() : nullptr;
    if (!popup || !popup->inherits("QQuickPopup")) {
        ADD_FAILURE() << "no popup is open";
        return false;
    }
    QMetaObject::invokeMethod(popup, "close");
    const bool closed = QTest::qWaitFor([&] { return !top->isVisible(); });
    EXPECT_TRUE(closed) << LayoutCensus::describe(top).toStdString() << " stays open";
    return closed;
}

void CensusTour::record(const QString &screen, const QStringList &faults)
{
    for (const QString &fault : faults) {
        if (m_seenFaults.contains(fault))
            continue;
        m_seenFaults.insert(fault);
        m_faults << screen + u": "_s + fault;
    }
}

void CensusTour::recordWarnings(const QString &screen)
{
    const QStringList all = m_warnings.fromQml();
    QStringList fresh;
    for (qsizetype i = m_warningsSeen; i < all.size(); ++i)
        fresh << u"QML logged: "_s + all[i];
    m_warningsSeen = all.size();
    record(screen, fresh);
}

void CensusTour::saveScreenshot(const QString &screen)
{
    const QString folder = qEnvironmentVariable("OTTAVEL_CENSUS_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    static const QRegularExpression unsafe(u"[^A-Za-z0-9]+"_s);
    QDir().mkpath(folder);
    const QString name = u"%1-%2-%3.png"_s.arg(m_viewName, QString::number(++m_shots).rightJustified(3, u'0'),
                                                QString(screen).replace(unsafe, u"-"_s));
    m_main.window()->grabWindow().save(QDir(folder).filePath(name));
}
