#include "app/OttavHelpSection.h"
#include "app/TerminalWorkspaceModel.h"
#include "secrets/KeychainSecrets.h"
#include "theme/OttavTheme.h"
#include "theme/OttavThemeCatalog.h"
#include "theme/OttavThemePaletteKey.h"
#include "terminal/SSHTerminalView.h"
#include "common/UuidText.h"
#include "platform/UserPresence.h"
#include "support/HostFixtures.h"
#include "support/CapsuleTone.h"
#include "support/LoopbackTcpServer.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The main window on the offscreen platform with the app's shared objects,
// in the Dracula theme so that colours are known.
class WorkspaceView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_defaults->set(u"appearance.ideTheme"_s, u"dracula"_s);
        ASSERT_TRUE(m_main.load());
        window = m_main.window();
        model = m_main.workspace();
    }

    QQuickItem *item(const QString &name) const { return m_main.item(name); }
    QList<QQuickItem *> items(const QString &name) const { return m_main.items(name); }
    static QQuickItem *childOf(QQuickItem *parent, const QString &name) { return ShownMainWindow::childOf(parent, name); }
    void click(QQuickItem *target, QPointF at = {}) { m_main.click(target, at); }

    // A host on the silent peer with a stored password: its session stays
    // connecting, so no close alert covers the window while a test taps
    // around.
    Host silentHost(uint idNumber, const QString &name) const
    {
        const Host host = testHost(idNumber, name, u"127.0.0.1"_s, u"root"_s, m_silentPeer.port());
        KeychainSecrets::save(u"unused"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false, false);
        return host;
    }
    QString open(const QString &name) { return model->openSession(silentHost(uint(model->rowCount() + 1), name)); }
    // Sessions "alpha" and "beta" side by side, beta on the left with the
    // focus; their ids, once the panes have settled (empty when they did not).
    std::pair<QString, QString> openSplit()
    {
        const QString a = open(u"alpha"_s);
        const QString b = open(u"beta"_s);
        model->splitWithSession(a);
        return settled() ? std::pair{a, b} : std::pair<QString, QString>{};
    }
    // In a phone-wide window, three sessions whose chips do not fit the
    // strip side by side; none when the window did not take that width.
    QStringList openPastAPhonesWidth()
    {
        window->resize(390, 844);
        if (!QTest::qWaitFor([&] { return model->areaSize().width() == 390; }))
            return {};
        QStringList opened;
        for (const QString &name : {u"production-web"_s, u"staging-database"_s, u"build-runner"_s})
            opened << open(name);
        return opened;
    }

    // Waits until every pane has faded fully in or out, as its placement says.
    bool settled() const
    {
        return QTest::qWaitFor([&] {
            const QList<QQuickItem *> panes = items(u"sessionPane"_s) << item(u"hostsPane"_s);
            for (QQuickItem *pane : panes) {
                if (pane->opacity() != (pane->property("isVisiblePane").toBool() ? 1 : 0))
                    return false;
            }
            return true;
        });
    }
    // How much of the pane's bottom its terminal's key bar takes (none while
    // another terminal has the keyboard).
    static qreal keyBarInset(QQuickItem *pane)
    {
        auto *hostView = childOf(pane, u"terminalContainer"_s)->property("hostView").value<QQuickItem *>();
        return hostView ? hostView->property("bottomInset").toDouble() : 0;
    }
    static SSHTerminalView *terminalIn(QQuickItem *parent)
    {
        for (QQuickItem *child : parent->childItems()) {
            if (auto *terminal = qobject_cast<SSHTerminalView *>(child))
                return terminal;
            if (SSHTerminalView *terminal = terminalIn(child))
                return terminal;
        }
        return nullptr;
    }
    QQuickItem *paneOf(const QString &sessionID) const
    {
        for (QQuickItem *pane : items(u"sessionPane"_s)) {
            if (pane->property("sessionID") == sessionID)
                return pane;
        }
        return nullptr;
    }
    QQuickItem *chipOf(const QString &sessionID) const
    {
        const QList<QQuickItem *> chips = items(u"sessionChip"_s);
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row), TerminalWorkspaceModel::SessionIDRole) == sessionID)
                return chips.value(row);
        }
        return nullptr;
    }
    // Runs `look` in a dark theme, then again after a switch to a light one
    // while the window shows.
    void inDarkThenLightTheme(const std::function<void(OttavThemePaletteKey *)> &look)
    {
        OttavThemePaletteKey *key = OttavThemePaletteKey::forEngine(qmlEngine(item(u"hostListView"_s)));
        for (const auto &[theme, isDark] : {std::pair{u"dracula"_s, true}, std::pair{u"solarizedLight"_s, false}}) {
            SCOPED_TRACE(theme.toStdString());
            m_defaults->set(u"appearance.ideTheme"_s, theme);
            ASSERT_TRUE(QTest::qWaitFor([&] { return key->isDark() == isDark; }));
            look(key);
        }
    }
    // The icon image a button shows, if any.
    static QQuickItem *iconImageOf(QQuickItem *button)
    {
        for (QQuickItem *child : button->findChildren<QQuickItem *>()) {
            if (child->inherits("QQuickIconImage") && child->isVisible())
                return child;
        }
        return nullptr;
    }
    QColor pixel(const QImage &image, QQuickItem *target, QPointF at) const
    {
        const QPointF scene = target->mapToScene(at);
        return image.pixelColor(int(scene.x()), int(scene.y()));
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    // Accepts and never answers, so nothing here depends on DNS or a
    // network; it outlives the engine and with it every session.
    LoopbackTcpServer m_silentPeer{[](int socket) { LoopbackTcpServer::readAll(socket); }};
    ShownMainWindow m_main;
    QQuickWindow *window = nullptr;
    TerminalWorkspaceModel *model = nullptr;
};

QString accessibleName(QQuickItem *target)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(target);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// The WCAG contrast ratio of two opaque colours.
double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

const QColor draculaBackground(0x28, 0x2A, 0x36);

TEST_F(WorkspaceView, GrabbedSplitShowsBothPanesAndTheFocusBadges)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    model->splitWithSession(a);
    ASSERT_TRUE(model->isSplitActive());
    ASSERT_TRUE(settled());

    const QList<QQuickItem *> panes = items(u"sessionPane"_s);
    ASSERT_EQ(panes.size(), 2);
    // Tab order: alpha is on the right, beta (focused) on the left.
    QQuickItem *right = panes.at(0);
    QQuickItem *left = panes.at(1);
    EXPECT_EQ(left->x(), 0);
    EXPECT_EQ(left->width(), 508);
    EXPECT_EQ(right->x(), 515);
    EXPECT_EQ(right->width(), 509);
    // The divider and its grip lie between the terminals, over neither.
    QQuickItem *divider = item(u"splitDivider"_s);
    QQuickItem *grip = childOf(divider, u"splitGrip"_s);
    const qreal gripLeft = grip->mapToScene({0, 0}).x();
    const qreal gripRight = grip->mapToScene({grip->width(), 0}).x();
    EXPECT_EQ(gripLeft, left->mapToScene({left->width(), 0}).x());
    EXPECT_EQ(gripRight, right->mapToScene({0, 0}).x());
    SSHTerminalView *leftTerminal = terminalIn(left);
    SSHTerminalView *rightTerminal = terminalIn(right);
    ASSERT_NE(leftTerminal, nullptr);
    ASSERT_NE(rightTerminal, nullptr);
    EXPECT_LE(leftTerminal->mapToScene({leftTerminal->width(), 0}).x(), gripLeft);
    EXPECT_GE(rightTerminal->mapToScene({0, 0}).x(), gripRight);

    const QImage frame = window->grabWindow();
    ASSERT_FALSE(frame.isNull());
    // The focused pane's accent border and the other pane's quieter one
    // both stand out from the background.
    const QColor focusedBorder = pixel(frame, left, {0.5, left->height() / 2});
    const QColor otherBorder = pixel(frame, right, {right->width() - 0.5, right->height() / 2});
    EXPECT_NE(focusedBorder, draculaBackground);
    EXPECT_NE(otherBorder, draculaBackground);
    EXPECT_NE(focusedBorder, otherBorder);

    for (QQuickItem *pane : {left, right}) {
        QQuickItem *badge = childOf(pane, u"splitPaneFocusBadge"_s);
        ASSERT_NE(badge, nullptr);
        EXPECT_TRUE(badge->isVisible());
        // Bottom-left corner, 12 in from the pane's edges, in a strip of its
        // own under the terminal screen.
        EXPECT_EQ(badge->mapToItem(pane, QPointF(0, badge->height())), QPointF(12, pane->height() - 12));
        QQuickItem *screen = childOf(pane, u"terminalScreen"_s);
        EXPECT_EQ(screen->mapToItem(pane, QPointF(0, screen->height())).y(), badge->mapToItem(pane, QPointF()).y() - 12);
        // The badge is drawn: its inside is not the bare background.
        EXPECT_NE(pixel(frame, badge, {badge->width() / 2, 2}), draculaBackground);
    }
    EXPECT_EQ(childOf(left, u"focusStateText"_s)->property("text"), u"Focused"_s);
    EXPECT_EQ(childOf(right, u"focusStateText"_s)->property("text"), u"Tap to focus"_s);
    // Both lines of both badges reach 4.5:1 on the badge's opaque surface,
    // in every theme and, for the system one, in both appearances.
    OttavThemePaletteKey *key = OttavThemePaletteKey::forEngine(qmlEngine(left));
    for (const QVariant &entry : OttavThemeCatalog().themes()) {
        const QString rawValue = entry.toMap().value(u"rawValue"_s).toString();
        const OttavTheme theme = OttavTheme::fromRawValue(rawValue).value();
        for (const OttavTheme::ColorScheme scheme : {OttavTheme::ColorScheme::light, OttavTheme::ColorScheme::dark}) {
            key->setPalette(theme.palette(scheme));
            for (QQuickItem *pane : {left, right}) {
                const QColor surface = childOf(pane, u"badgeSurface"_s)->property("color").value<QColor>();
                EXPECT_EQ(surface.alpha(), 255) << rawValue.toStdString();
                for (const QString &text : {u"paneLabelText"_s, u"focusStateText"_s}) {
                    const QColor colour = childOf(pane, text)->property("color").value<QColor>();
                    EXPECT_GE(contrastRatio(colour, surface), 4.5)
                        << rawValue.toStdString() << ' ' << int(scheme) << ' ' << text.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(accessibleName(childOf(right, u"splitPaneFocusBadge"_s)), u"Right pane, alpha, tap to focus"_s);
    EXPECT_TRUE(item(u"splitDivider"_s)->isVisible());
    EXPECT_EQ(model->selectedSessionID(), b);
}

TEST_F(WorkspaceView, TapsMoveTheFocusAndKeepTheSplit)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    model->splitWithSession(a);
    ASSERT_TRUE(settled());
    const QList<QQuickItem *> panes = items(u"sessionPane"_s);
    QQuickItem *right = panes.at(0);
    QQuickItem *left = panes.at(1);

    click(childOf(right, u"splitPaneFocusBadge"_s));
    EXPECT_EQ(model->selectedSessionID(), a);
    EXPECT_TRUE(model->isSplitActive());
    EXPECT_EQ(childOf(right, u"focusStateText"_s)->property("text"), u"Focused"_s);
    EXPECT_EQ(childOf(left, u"focusStateText"_s)->property("text"), u"Tap to focus"_s);

    // Anywhere on the other pane does the same, and the tap still reaches
    // that pane's terminal, which takes the keyboard.
    click(left);
    EXPECT_EQ(model->selectedSessionID(), b);
    EXPECT_TRUE(model->isSplitActive());
    auto *terminal = qobject_cast<SSHTerminalView *>(window->activeFocusItem());
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(left->isAncestorOf(terminal));
}

// A split half's border goes round its terminal, over none of its cells
// (the focused half's 2-pixel border covered the first column), and moving
// the focus, which widens one border and narrows the other, resizes neither
// terminal.
TEST_F(WorkspaceView, SplitBordersLieOutsideTheCells)
{
    const auto [a, b] = openSplit();
    ASSERT_FALSE(a.isEmpty());
    QList<std::pair<SSHTerminalView *, QSizeF>> terminals;
    for (const QString &id : {a, b}) {
        SSHTerminalView *terminal = terminalIn(paneOf(id));
        ASSERT_NE(terminal, nullptr);
        terminals.append({terminal, terminal->size()});
    }
    for (const QString &focused : {b, a}) {
        model->focusSession(focused);
        ASSERT_TRUE(m_main.renderFrame());
        for (const QString &id : {a, b}) {
            QQuickItem *pane = paneOf(id);
            QQuickItem *border = childOf(pane, u"paneBorder"_s);
            const qreal width = border->property("border").value<QObject *>()->property("width").toReal();
            EXPECT_EQ(width, id == focused ? 2 : 1);
            const QRectF inside = border->mapRectToScene(border->boundingRect()).adjusted(width, width, -width, -width);
            SSHTerminalView *terminal = terminalIn(pane);
            const QRectF cells = terminal->mapRectToScene(terminal->boundingRect());
            EXPECT_TRUE(inside.contains(cells)) << (id == focused ? "focused " : "other ") << cells.left() << ' '
                                                << inside.left();
        }
        for (const auto &[terminal, size] : terminals)
            EXPECT_EQ(terminal->size(), size);
    }
}

// What a split half shows beside its terminal only grows with the window's
// height: the focus badge gives way before the key bar does, and a taller
// window never loses the bar or the badge that a shorter one shows (at 480
// pixels the badge took the bar's room, and the halves had fewer rows than
// at 470).
TEST_F(WorkspaceView, SplitHalvesGiveUpTheBadgeBeforeTheKeyBar)
{
    const auto [a, b] = openSplit();
    ASSERT_FALSE(a.isEmpty());
    // Rows tall enough that, at 480 pixels, the badge's strip would leave
    // the terminal too few rows for the bar.
    m_defaults->set(u"terminal.fontSize"_s, 15.0);
    bool hadBar = false;
    bool hadBadge = false;
    for (const int height : {400, 440, 470, 480, 500, 520, 560, 600, 720}) {
        SCOPED_TRACE(height);
        window->resize(1280, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->height() == height; }));
        ASSERT_TRUE(m_main.renderFrame());
        for (const QString &id : {a, b}) {
            QQuickItem *pane = paneOf(id);
            const bool hasBar = keyBarInset(pane) > 0;
            const bool hasBadge = childOf(pane, u"splitPaneFocusBadge"_s)->isVisible();
            EXPECT_TRUE(hasBar || !hasBadge) << "the badge took the bar's room";
            EXPECT_TRUE(hasBar || !hadBar) << "a shorter window had the bar";
            EXPECT_TRUE(hasBadge || !hadBadge) << "a shorter window had the badge";
            hadBar = hadBar || hasBar;
            hadBadge = hadBadge || hasBadge;
        }
    }
    EXPECT_TRUE(hadBar && hadBadge) << "the tallest window shows both";
}

// The key bar rises at the bottom of the terminal screen whose terminal
// has the keyboard; the badge stays in its strip under the screen, so it
// covers neither the first keys nor the terminal's last lines and prompt.
TEST_F(WorkspaceView, FocusBadgeCoversNeitherKeysNorTerminal)
{
    const QString a = open(u"alpha"_s);
    open(u"beta"_s);
    model->splitWithSession(a);
    ASSERT_TRUE(settled());
    QQuickItem *left = items(u"sessionPane"_s).at(1);
    click(left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyBarInset(left) > 0; }));

    QQuickItem *badge = childOf(left, u"splitPaneFocusBadge"_s);
    const qreal badgeTop = badge->mapToItem(left, QPointF(0, 0)).y();
    QQuickItem *screen = childOf(left, u"terminalScreen"_s);
    const qreal keyBarBottom = screen->mapToItem(left, QPointF(0, screen->height())).y();
    EXPECT_LE(keyBarBottom, badgeTop) << "the key bar runs under the badge";
    SSHTerminalView *terminal = terminalIn(left);
    ASSERT_NE(terminal, nullptr);
    EXPECT_LE(terminal->mapToItem(left, QPointF(0, terminal->height())).y(), badgeTop)
        << "the terminal's last lines run under the badge";
    EXPECT_EQ(badge->mapToItem(left, QPointF(0, 0)).x(), 12);
}

TEST_F(WorkspaceView, OpeningAHostFromTheListAppendsAndSelectsATab)
{
    Host web = silentHost(7, u"web"_s);
    m_app->hostStore()->upsert(web);
    QObject *list = item(u"hostListView"_s)->property("listModel").value<QObject *>();
    ASSERT_NE(list, nullptr);

    // The same host twice gives two independent tabs.
    for (int opened = 1; opened <= 2; ++opened) {
        ASSERT_TRUE(QMetaObject::invokeMethod(list, "connectToHost", Q_ARG(QString, UuidText::toString(web.id))));
        ASSERT_EQ(model->rowCount(), opened);
        EXPECT_EQ(model->selectedSessionID(), model->data(model->index(opened - 1), TerminalWorkspaceModel::SessionIDRole));
    }
    EXPECT_EQ(model->data(model->index(1), TerminalWorkspaceModel::TitleRole), u"web (2)"_s);
    EXPECT_NE(model->data(model->index(0), TerminalWorkspaceModel::SessionIDRole),
              model->data(model->index(1), TerminalWorkspaceModel::SessionIDRole));
    ASSERT_TRUE(settled());
    EXPECT_EQ(item(u"hostsPane"_s)->opacity(), 0);
    EXPECT_FALSE(item(u"hostsPane"_s)->isEnabled());
}

TEST_F(WorkspaceView, TabStripSelectsAndClosesSessions)
{
    EXPECT_FALSE(item(u"workspaceTabStrip"_s)->isVisible());
    const QString a = open(u"alpha"_s);
    // The strip slides in from above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(u"hostsTab"_s)->mapToScene({0, 0}).y() > 0; }));
    EXPECT_EQ(item(u"hostsTabLabel"_s)->property("caption"), u"1 session"_s);
    // One session: no split menu, whatever the width.
    EXPECT_FALSE(item(u"splitMenu"_s)->isVisible());

    const QString b = open(u"beta"_s);
    EXPECT_EQ(item(u"hostsTabLabel"_s)->property("caption"), u"2 sessions"_s);
    EXPECT_TRUE(item(u"splitMenu"_s)->isVisible());
    EXPECT_EQ(item(u"splitMenuLabel"_s)->property("title"), u"Split"_s);
    const QList<QQuickItem *> chips = items(u"sessionChip"_s);
    ASSERT_EQ(chips.size(), 2);

    click(item(u"hostsTab"_s));
    EXPECT_TRUE(model->isHostsSelected());
    click(childOf(chips.at(0), u"chipSelectButton"_s));
    EXPECT_EQ(model->selectedSessionID(), a);
    EXPECT_TRUE(chips.at(0)->property("isSelected").toBool());
    EXPECT_FALSE(chips.at(1)->property("isSelected").toBool());

    // Closing a chip that is not selected asks nothing and leaves the
    // selection alone.
    click(childOf(chips.at(1), u"chipCloseButton"_s));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->selectedSessionID(), a);
    Q_UNUSED(b);

    click(childOf(items(u"sessionChip"_s).first(), u"chipCloseButton"_s));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(model->isHostsSelected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item(u"workspaceTabStrip"_s)->isVisible(); }));
}

// The Hosts tab takes the keyboard from the terminal that had it, and the
// host list gets it.
TEST_F(WorkspaceView, HostsTabTakesTheKeyboardFromTheTerminal)
{
    open(u"alpha"_s);
    ASSERT_TRUE(settled());
    QQuickItem *pane = item(u"sessionPane"_s);
    click(pane);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<SSHTerminalView *>(window->activeFocusItem()); }));

    click(item(u"hostsTab"_s));
    EXPECT_TRUE(model->isHostsSelected());
    QQuickItem *focused = window->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == item(u"hostsPane"_s) || item(u"hostsPane"_s)->isAncestorOf(focused))
        << focused->metaObject()->className() << ' ' << focused->objectName().toStdString();
}

TEST_F(WorkspaceView, LongTitlesEndInAnEllipsisWithinTheChip)
{
    const QString a = open(u"alpha"_s);
    model->updateSessionTitle(QString(46, u'W'), a);
    QQuickItem *title = item(u"chipTitle"_s);
    EXPECT_LE(title->width(), 170);
    EXPECT_TRUE(title->property("truncated").toBool());
    QQuickItem *close = item(u"chipCloseButton"_s);
    const QRectF chip = item(u"sessionChip"_s)->mapRectToScene(item(u"sessionChip"_s)->boundingRect());
    EXPECT_TRUE(chip.contains(close->mapRectToScene(close->boundingRect())));
}

// A host name synced from elsewhere may hold anything: its tab shows the
// name's control and bidirectional formatting characters written out, on
// one line within the chip.
TEST_F(WorkspaceView, TabsShowOutsideNamesAsData)
{
    open(u"\u202Eweb\u001b[1m\u0007\u0015\t\nx"_s);
    QQuickItem *title = item(u"chipTitle"_s);
    EXPECT_EQ(title->property("text").toString().toStdString(), "\\u202Eweb^[[1m^G^U^I^Jx");
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    const QRectF chip = item(u"sessionChip"_s)->mapRectToScene(item(u"sessionChip"_s)->boundingRect());
    EXPECT_TRUE(chip.contains(title->mapRectToScene(title->boundingRect())));
}

// On a phone the chips run past the strip's edge: a session opened there,
// or selected there, scrolls its chip into view; the selected chip stays in
// view as the window narrows.
TEST_F(WorkspaceView, SelectedChipScrollsIntoView)
{
    window->resize(390, 844);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->areaSize().width() == 390; }));
    QQuickItem *strip = item(u"workspaceTabStrip"_s);
    // As drawn: the row places its chips when the window draws.
    const auto chipIsShown = [&](const QString &sessionID) {
        m_main.renderFrame();
        QQuickItem *chip = chipOf(sessionID);
        const QRectF shown = strip->mapRectToScene(strip->boundingRect());
        return chip && shown.contains(chip->mapRectToScene(chip->boundingRect()));
    };
    QStringList opened;
    for (const QString &name : {u"alpha"_s, u"beta"_s, u"gamma"_s, u"delta"_s}) {
        opened << open(name);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chipIsShown(opened.last()); })) << name.toStdString();
    }
    ASSERT_FALSE(chipIsShown(opened.first())) << "four chips fit: the strip never needs to scroll";

    model->selectSession(opened.first());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipIsShown(opened.first()); }));

    // The window made narrower keeps the selected chip in view.
    window->resize(1180, 820);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->areaSize().width() == 1180; }));
    model->selectSession(opened.last());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chipIsShown(opened.last()); }));
    window->resize(560, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->areaSize().width() == 560; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipIsShown(opened.last()); }));
    EXPECT_FALSE(chipIsShown(opened.first())) << "four chips fit: the strip never needs to scroll";
}

// A chip scrolled partly under the strip's leading edge keeps its close
// button only while the start of its name shows: the strip could stop with
// a chip's "×" beside a sliver of it, and a click or a tap there closed a
// session the person could not tell. Tab still reaches the hidden button.
TEST_F(WorkspaceView, AChipsCloseButtonShowsOnlyBesideItsName)
{
    const QStringList opened = openPastAPhonesWidth();
    ASSERT_EQ(opened.size(), 3);
    QQuickItem *scroll = item(u"workspaceTabScroll"_s);
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.renderFrame() && chipOf(opened.first()); }));
    QQuickItem *first = chipOf(opened.first());
    QQuickItem *close = childOf(first, u"chipCloseButton"_s);
    const qreal nameStart = childOf(first, u"chipTitle"_s)->mapToItem(first->parentItem(), {}).x();
    const qreal closeStart = close->mapToItem(first->parentItem(), {}).x();
    ASSERT_LT(nameStart + 4, closeStart);
    const auto scrollTo = [&](qreal x) {
        scroll->setProperty("contentX", x);
        return QTest::qWaitFor([&] { return m_main.renderFrame() && scroll->property("contentX").toReal() == x; });
    };
    const struct
    {
        const char *edge;
        qreal at;
        bool shows;
    } cases[] = {
        {"before the chip", 0, true},
        {"just before its name", nameStart - 1, true},
        {"just past its name's start", nameStart + 2, false},
        {"just before its close button", closeStart - 1, false},
    };
    for (const auto &edge : cases) {
        SCOPED_TRACE(edge.edge);
        ASSERT_TRUE(scrollTo(edge.at)) << "the strip does not scroll that far";
        EXPECT_TRUE(QTest::qWaitFor([&] { return close->opacity() == (edge.shows ? 1 : 0); })) << close->opacity();
        if (edge.shows)
            continue;
        click(close);
        m_main.tap(close);
        EXPECT_EQ(model->rowCount(), 3) << "a session closed from its chip's sliver";
    }
    // Tab still reaches the hidden button, and brings the chip into view.
    close->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->property("contentX").toReal() == 0 && close->opacity() == 1; }));
    // Whole again, the chip closes from its close button.
    ASSERT_TRUE(scrollTo(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->opacity() == 1; }));
    click(close);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }));
}

// A phone's chips scroll under the strip's edge beside the Hosts tab: what
// is scrolled away is hidden some way off the tab, so that no piece of a
// chip's texts runs into the tab's ("2 sessions" over "…ed" of
// "Connected"), in a dark and a light theme.
TEST_F(WorkspaceView, ChipsScrolledAwayStayClearOfTheHostsTab)
{
    const QStringList opened = openPastAPhonesWidth();
    ASSERT_EQ(opened.size(), 3);
    QQuickItem *hostsTab = item(u"hostsTab"_s);
    QQuickItem *strip = item(u"workspaceTabStrip"_s);
    // Once it has slid in from the top edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->opacity() == 1 && strip->mapToScene({}).y() == 0; }));
    const QRectF tab = hostsTab->mapRectToScene(hostsTab->boundingRect());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        m_main.renderFrame();
        QQuickItem *first = chipOf(opened.first());
        return first && first->mapToScene({}).x() < tab.right();
    })) << "the chips fit: none scrolls under the strip's edge";

    const QRectF shown = strip->mapRectToScene(strip->boundingRect());
    inDarkThenLightTheme([&](OttavThemePaletteKey *) {
        const QImage image = window->grabWindow();
        // The strip's own colour across its height (above its hairline),
        // for a few pixels right of the tab.
        const QColor background = image.pixelColor(int(tab.right()) + 1, int(shown.top()) + 1);
        for (int x = int(tab.right()) + 1; x <= int(tab.right()) + 6; ++x) {
            for (int y = int(shown.top()) + 1; y < int(shown.bottom()) - 1; ++y)
                ASSERT_EQ(image.pixelColor(x, y), background) << "a chip shows at " << x << "," << y;
        }
    });
}

// The Hosts tab's title is drawn as the tabs' titles above it, in the
// primary label colour, not in a theme's dimmer text colour.
TEST_F(WorkspaceView, HostListTitleTakesTheLabelColourOfEitherTheme)
{
    const std::function<QQuickItem *(QQuickItem *)> titleIn = [&](QQuickItem *parent) -> QQuickItem * {
        for (QQuickItem *child : parent->childItems()) {
            if (child->inherits("QQuickText") && child->property("text") == u"Ottavel"_s)
                return child;
            if (QQuickItem *found = titleIn(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem *title = titleIn(item(u"hostListView"_s));
    ASSERT_TRUE(title);
    inDarkThenLightTheme([&](OttavThemePaletteKey *key) {
        ASSERT_NE(key->text(), key->primaryLabel()) << "the theme shows no difference";
        EXPECT_EQ(title->property("color").value<QColor>(), key->primaryLabel());
    });
}

// Help names two buttons by what they show: the Hosts tab's book and a
// terminal's paperclip, drawn from vector shapes (sharp at every scale) that
// load.
TEST_F(WorkspaceView, ButtonsShowWhatHelpNamesThemBy)
{
    open(u"alpha"_s);
    QString help;
    for (const OttavHelpSection &section : OttavHelpSection::sections()) {
        for (const OttavHelpItem &entry : section.items)
            help += entry.detail + u'\n';
    }
    const struct
    {
        QString words, button, image;
    } named[] = {
        {u"The book button opens the tmux cheat sheet."_s, u"tmuxCheatSheetButton"_s, u"/book.closed.svg"_s},
        {u"paperclip from a terminal"_s, u"clipboardMenuButton"_s, u"/paperclip.svg"_s},
    };
    for (const auto &entry : named) {
        SCOPED_TRACE(entry.button.toStdString());
        EXPECT_TRUE(help.contains(entry.words));
        QQuickItem *button = item(entry.button);
        ASSERT_NE(button, nullptr);
        QQuickItem *image = iconImageOf(button);
        ASSERT_NE(image, nullptr);
        const QString shown = image->property("source").toUrl().path();
        EXPECT_TRUE(shown.endsWith(entry.image)) << shown.toStdString();
        constexpr int ready = 1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == ready; }))
            << "status " << image->property("status").toInt();
    }
}

// The paperclip reads as one at the size its button draws it, at either
// scale: a line across it meets its four strands apart. Slanted, with a
// line thicker than its inner loop's gap, the loop filled in at 17 pixels.
TEST_F(WorkspaceView, ThePaperclipsStrandsStayApartAtTheSizeItIsDrawn)
{
    open(u"alpha"_s);
    QQuickItem *button = item(u"clipboardMenuButton"_s);
    ASSERT_NE(button, nullptr);
    QQuickItem *image = iconImageOf(button);
    ASSERT_NE(image, nullptr);
    const QSize drawn = image->property("sourceSize").toSize();
    ASSERT_FALSE(drawn.isEmpty());
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        QImageReader reader(u":"_s + image->property("source").toUrl().path());
        reader.setScaledSize(drawn * scale);
        const QImage clip = reader.read();
        ASSERT_FALSE(clip.isNull()) << reader.errorString().toStdString();
        // Runs of ink along each row and each column: a run starts at a
        // pixel at least half covered and ends at one less than a quarter.
        int mostStrands = 0;
        for (const bool alongRows : {true, false}) {
            for (int line = 0; line < clip.height(); ++line) {
                int strands = 0;
                bool inStrand = false;
                for (int step = 0; step < clip.width(); ++step) {
                    const int alpha = qAlpha(alongRows ? clip.pixel(step, line) : clip.pixel(line, step));
                    if (!inStrand && alpha >= 128)
                        ++strands;
                    inStrand = inStrand ? alpha >= 64 : alpha >= 128;
                }
                mostStrands = std::max(mostStrands, strands);
            }
        }
        EXPECT_GE(mostStrands, 4) << drawn.width() * scale << " pixels";
    }
}

TEST_F(WorkspaceView, SplitMenuSplitsTheFocusSessionWithTheChosenOne)
{
    open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    const QString c = open(u"gamma"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"hostsTab"_s)->mapToScene({0, 0}).y() > 0; }));
    click(item(u"hostsTab"_s));

    click(item(u"splitMenu"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"splitSectionHeader"_s) != nullptr; }));
    EXPECT_EQ(item(u"splitSectionHeader"_s)->property("text"), u"Split \u2068gamma\u2069 with"_s);
    EXPECT_FALSE(item(u"exitSplitEntry"_s)->isVisible());
    QList<QQuickItem *> entries = items(u"splitCandidate"_s);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0)->property("text"), u"alpha"_s);
    EXPECT_EQ(entries.at(1)->property("text"), u"beta"_s);

    click(entries.at(1));
    EXPECT_TRUE(model->isSplitActive());
    EXPECT_EQ(model->selectedSessionID(), c);
    EXPECT_EQ(model->data(model->index(1), TerminalWorkspaceModel::PlacementRole), WorkspacePanePlacement::Trailing);
    EXPECT_EQ(item(u"splitMenuLabel"_s)->property("title"), u"Split On"_s);
    // The menu closes once it has been used.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item(u"splitSectionHeader"_s); }));

    click(item(u"splitMenu"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"exitSplitEntry"_s) && item(u"exitSplitEntry"_s)->isVisible(); }));
    click(item(u"exitSplitEntry"_s));
    EXPECT_FALSE(model->isSplitActive());
    EXPECT_EQ(model->selectedSessionID(), c);
    Q_UNUSED(b);
}

// The split menu's header shows its whole text as far as the widest menu
// allows ("user@host: ~ (2)" lost its end, " with"), and only past that is
// it cut in its middle, with the whole text as its accessible name.
TEST_F(WorkspaceView, SplitMenuHeaderShowsWholeUnlessPastTheWidestMenu)
{
    struct Row
    {
        QString focusTitle;
        bool cut;
    };
    const Row rows[] = {
        {u"ottavel-polish@vm: ~ (2)"_s, false},
        {u"deploy@build-runner-eu-west: /srv/releases/2024-06-01/application/current/logs"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.focusTitle.toStdString());
        open(u"alpha"_s);
        // Selected, so the split is offered for it.
        open(row.focusTitle);
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"splitMenu"_s)->isVisible(); }));
        click(item(u"splitMenu"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"splitSectionHeader"_s) != nullptr; }));
        QQuickItem *header = item(u"splitSectionHeader"_s);
        // The menu's list of entries, which cuts off what lies past its edge.
        QQuickItem *list = header->parentItem()->parentItem();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->width() > 0; }));

        const QString whole = u"Split \u2068%1\u2069 with"_s.arg(row.focusTitle);
        EXPECT_EQ(header->property("truncated").toBool(), row.cut);
        EXPECT_EQ(accessibleName(header), whole);
        const QRectF shown = header->mapRectToItem(list, header->boundingRect());
        EXPECT_LE(shown.right(), list->width()) << shown.right() << " in a menu " << list->width() << " wide";

        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !item(u"splitSectionHeader"_s); }));
    }
}

// After the split menu, a tab or its close button, the keyboard is with the
// selected session's terminal: typing never goes to a button, and Return
// never reopens the menu.
TEST_F(WorkspaceView, KeyboardFollowsTheSelectedTerminal)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"hostsTab"_s)->mapToScene({0, 0}).y() > 0; }));
    const auto keyboardIsWith = [&](const QString &sessionID) {
        return QTest::qWaitFor([&] {
            auto *terminal = qobject_cast<SSHTerminalView *>(window->activeFocusItem());
            return terminal && model->selectedSessionID() == sessionID
                && ShownMainWindow::terminalIn(paneOf(sessionID)) == terminal;
        });
    };

    click(item(u"splitMenu"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !items(u"splitCandidate"_s).isEmpty(); }));
    click(items(u"splitCandidate"_s).first());
    ASSERT_TRUE(model->isSplitActive());
    EXPECT_TRUE(keyboardIsWith(b));
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_TRUE(keyboardIsWith(b));
    EXPECT_FALSE(QTest::qWaitFor([&] { return item(u"splitSectionHeader"_s) != nullptr; }, 300)) << "Return reopened the menu";

    click(childOf(chipOf(a), u"chipSelectButton"_s));
    EXPECT_TRUE(keyboardIsWith(a));

    const QString c = open(u"gamma"_s);
    click(childOf(chipOf(c), u"chipCloseButton"_s));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(keyboardIsWith(model->selectedSessionID()));
}

TEST_F(WorkspaceView, HiddenPanesStayAliveAtFullSize)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    const QList<QQuickItem *> panes = items(u"sessionPane"_s);
    ASSERT_EQ(panes.size(), 2);
    const QSizeF area = model->areaSize();

    for (const auto &select : {std::function<void()>([&] { model->selectSession(a); }),
                               std::function<void()>([&] { model->selectHosts(); }),
                               std::function<void()>([&] { model->selectSession(b); })}) {
        select();
        ASSERT_TRUE(settled());
        EXPECT_EQ(items(u"sessionPane"_s), panes);
        for (QQuickItem *pane : panes)
            EXPECT_EQ(pane->size(), area);
    }
    // A theme change repaints; it rebuilds nothing.
    m_defaults->set(u"appearance.ideTheme"_s, u"solarizedLight"_s);
    EXPECT_EQ(items(u"sessionPane"_s), panes);
    EXPECT_EQ(model->rowCount(), 2);
    // Hidden panes take no touches.
    EXPECT_FALSE(panes.at(0)->isEnabled());
    EXPECT_TRUE(panes.at(1)->isEnabled());
}

// The Hosts tab, or a session opened meanwhile, in front of a split leaves
// both halves at their size, so that their programs see no resize there and
// back.
TEST_F(WorkspaceView, SplitHalvesKeepTheirSizeBehindOtherTabs)
{
    const QString a = open(u"alpha"_s);
    const QString b = open(u"beta"_s);
    model->selectSession(a);
    model->splitWithSession(b);
    ASSERT_TRUE(model->isSplitActive() && settled());
    QList<std::pair<QQuickItem *, QSizeF>> halves;
    for (const QString &id : {a, b}) {
        SSHTerminalView *terminal = terminalIn(paneOf(id));
        ASSERT_TRUE(terminal);
        halves.append({terminal, terminal->size()});
    }
    ASSERT_LT(halves.first().second.width(), model->areaSize().width() / 2);

    for (const auto &[what, step] : {std::pair{"the Hosts tab", std::function<void()>([&] { model->selectHosts(); })},
                                     std::pair{"back", std::function<void()>([&] { model->selectSession(a); })},
                                     std::pair{"a new session", std::function<void()>([&] { open(u"gamma"_s); })},
                                     std::pair{"back", std::function<void()>([&] { model->selectSession(b); })}}) {
        SCOPED_TRACE(what);
        step();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(m_main.renderFrame());
        for (const auto &[terminal, size] : halves)
            EXPECT_EQ(terminal->size(), size);
    }
    EXPECT_TRUE(model->isSplitActive());
}

TEST_F(WorkspaceView, CompactWidthShowsNoSplitControls)
{
    const QString a = open(u"alpha"_s);
    open(u"beta"_s);
    model->splitWithSession(a);
    ASSERT_TRUE(model->isSplitActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"workspaceTabStrip"_s)->opacity() == 1; }));
    EXPECT_TRUE(item(u"splitMenu"_s)->isVisible());
    EXPECT_TRUE(item(u"splitDivider"_s)->isVisible());

    window->resize(600, 720);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->supportsSplitPanes(); }));
    EXPECT_FALSE(item(u"splitMenu"_s)->isVisible());
    EXPECT_FALSE(item(u"splitDivider"_s)->isVisible());
    for (QQuickItem *badge : items(u"splitPaneFocusBadge"_s))
        EXPECT_FALSE(badge->isVisible());

    window->resize(1024, 720);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isSplitActive(); }));
    EXPECT_TRUE(item(u"splitMenu"_s)->isVisible());
}

// The prompt that stands in for local authentication: Cancel is what
// Return does; only Confirm lets a secret out.
TEST_F(WorkspaceView, PresencePromptAsksAndCancelsByDefault)
{
    const auto ask = [] {
        return std::async(std::launch::async, [] { return UserPresence::confirm(u"Use <b>web</b>'s password"_s); });
    };
    auto cancelled = ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"presenceCancel"_s) && item(u"presenceCancel"_s)->isVisible(); }));
    // Drawn as the other alerts are: the reason is the alert's message.
    QQuickItem *reason = childOf(item(u"presenceCancel"_s)->parentItem()->parentItem(), u"alertMessage"_s);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->property("text"), u"Use <b>web</b>'s password"_s);
    EXPECT_EQ(reason->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(capsuleTone(item(u"presenceCancel"_s)), CapsuleTone::Primary) << "Return presses Cancel";
    EXPECT_EQ(capsuleTone(item(u"presenceConfirm"_s)), CapsuleTone::Neutral);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(cancelled.get(), UserPresence::Answer::Cancelled);

    auto confirmed = ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(u"presenceConfirm"_s) && item(u"presenceConfirm"_s)->isVisible(); }));
    click(item(u"presenceConfirm"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(confirmed.get(), UserPresence::Answer::Confirmed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item(u"presenceConfirm"_s); }));
}

} // namespace
