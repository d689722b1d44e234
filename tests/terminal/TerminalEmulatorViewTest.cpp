#include "theme/OttavThemePalette.h"
#include "terminal/TerminalEmulatorView.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window with one terminal view filling it, shown offscreen. Its glyphs
// are drawn in a font that the scripts install, so that what the tests read
// of their pixels holds whatever the machine's default monospace font is.
struct ShownTerminal
{
    explicit ShownTerminal(bool gpuRenderer)
    {
        // The tests' font configuration pins the system's fixed-width font,
        // the terminal's, by name (support/fonts.conf).
        EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString(),
                  "DejaVu Sans Mono")
            << "the drawn glyphs are judged in DejaVu Sans Mono";
        window.resize(480, 240);
        view = new TerminalEmulatorView(window.contentItem());
        view->setSize(window.size());
        view->setGpuRendererRequested(gpuRenderer);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        view->forceActiveFocus();
    }

    QImage grab() { return window.grabWindow(); }

    // The colour in the middle of a cell, in the grabbed image's pixels.
    QRgb cellColour(const QImage &image, int column, int row, QPointF offset = {0.5, 0.5}) const
    {
        const QSizeF cell = view->cellSize();
        const qreal ratio = image.devicePixelRatio();
        const QPointF point((column + offset.x()) * cell.width() * ratio, (row + offset.y()) * cell.height() * ratio);
        return image.pixel(point.toPoint()) & 0xFFFFFF;
    }

    bool cellContains(const QImage &image, int column, int row, QRgb colour) const
    {
        return anySample(image, column, row, 0.05, [colour](QRgb sample) { return sample == colour; });
    }

    // Away from its sides, which a cell whose width is not a whole number
    // of pixels shares with its neighbours.
    bool cellIsAll(const QImage &image, int column, int row, QRgb colour) const
    {
        return !anySample(image, column, row, 0.15, [colour](QRgb sample) { return sample != colour; });
    }

    // Whether a point of those sampled across a cell, from `side` of its
    // width in, matches.
    template<typename Predicate>
    bool anySample(const QImage &image, int column, int row, qreal side, Predicate matches) const
    {
        for (qreal x = side; x < 1 - side + 0.01; x += 0.1) {
            for (qreal y = 0.05; y < 1; y += 0.05) {
                if (matches(cellColour(image, column, row, {x, y})))
                    return true;
            }
        }
        return false;
    }

    QQuickWindow window;
    TerminalEmulatorView *view = nullptr;
    bool exposed = false;
};

const OttavThemePalette &palette()
{
    return OttavThemePalette::systemDark();
}

QRgb rgb(OttavThemeColor colour)
{
    return colour.hex;
}

} // namespace

class TerminalEmulatorViewRenderers : public ::testing::TestWithParam<bool>
{
};

TEST_P(TerminalEmulatorViewRenderers, DrawsTextAndColoursOfThePalette)
{
    ShownTerminal shown(GetParam());
    ASSERT_TRUE(shown.exposed);
    if (GetParam() && !shown.view->isGpuRendererActive())
        GTEST_SKIP() << "this scene graph has no graphics API";
    TerminalEmulator &terminal = *shown.view->emulator();
    EXPECT_GT(terminal.columns(), 20);
    EXPECT_GT(terminal.rows(), 5);

    terminal.feed("\x1b[41m  \x1b[0m \x1b[32mgreen\x1b[0m \x1b[7mrev\x1b[0m\r\n\x1b[48;2;10;200;30m \x1b[0m");
    const QImage image = shown.grab();
    EXPECT_EQ(shown.cellColour(image, 0, 0), rgb(palette().ansiColors[1]));
    EXPECT_EQ(shown.cellColour(image, 1, 0), rgb(palette().ansiColors[1]));
    EXPECT_EQ(shown.cellColour(image, 2, 0), rgb(palette().terminalBackground));
    EXPECT_TRUE(shown.cellContains(image, 4, 0, rgb(palette().ansiColors[2])));
    EXPECT_FALSE(shown.cellContains(image, 4, 0, rgb(palette().ansiColors[1])));
    // Reverse video: the default text colour becomes the cell's background.
    EXPECT_EQ(shown.cellColour(image, 9, 0, {0.05, 0.05}), rgb(palette().terminalForeground));
    EXPECT_EQ(shown.cellColour(image, 0, 1), qRgb(10, 200, 30) & 0xFFFFFF);
    // The focused block cursor sits after the last character written.
    EXPECT_EQ(shown.cellColour(image, 1, 1, {0.5, 0.1}), rgb(palette().terminalCursor));
    EXPECT_EQ(shown.cellColour(image, 30, 4), rgb(palette().terminalBackground));

    // Another theme recolours what is already on the screen.
    const OttavThemePalette dracula = OttavThemePalette::forTheme(OttavTheme::dracula, OttavTheme::ColorScheme::dark);
    shown.view->applyPalette(dracula);
    const QImage themed = shown.grab();
    EXPECT_EQ(shown.cellColour(themed, 0, 0), rgb(dracula.ansiColors[1]));
    EXPECT_EQ(shown.cellColour(themed, 30, 4), rgb(dracula.terminalBackground));
}

// Concealed text (SGR 8) shows as spaces in its cells' background, with no
// underline; text after it shows again.
TEST_P(TerminalEmulatorViewRenderers, ConcealedTextIsDrawnAsSpacesInItsBackground)
{
    ShownTerminal shown(GetParam());
    ASSERT_TRUE(shown.exposed);
    if (GetParam() && !shown.view->isGpuRendererActive())
        GTEST_SKIP() << "this scene graph has no graphics API";
    shown.view->emulator()->feed("\x1b[8mHI\x1b[41mDE\x1b[0;4;8mEN\x1b[0mHI\r\n");
    const QImage image = shown.grab();
    const QRgb background = rgb(palette().terminalBackground);
    const QRgb red = rgb(palette().ansiColors[1]);
    for (const auto &[column, colour] : std::vector<std::pair<int, QRgb>>{{0, background}, {1, background}, {2, red},
                                                                         {3, red}, {4, background}, {5, background}}) {
        EXPECT_TRUE(shown.cellIsAll(image, column, 0, colour)) << column;
    }
    EXPECT_FALSE(shown.cellIsAll(image, 6, 0, background));
    EXPECT_TRUE(shown.cellContains(image, 6, 0, rgb(palette().terminalForeground)));
}

// Reverse screen (DECSCNM, the light-background screens of vttest and the
// visual bell of many programs) swaps the default colours; coloured text
// keeps its colour, and reverse video inverts against the swapped ones.
TEST_P(TerminalEmulatorViewRenderers, ReverseScreenSwapsTheDefaultColours)
{
    ShownTerminal shown(GetParam());
    ASSERT_TRUE(shown.exposed);
    if (GetParam() && !shown.view->isGpuRendererActive())
        GTEST_SKIP() << "this scene graph has no graphics API";
    TerminalEmulator &terminal = *shown.view->emulator();
    terminal.feed("\x1b[?5hplain \x1b[31mred\x1b[0m \x1b[7mrev\x1b[0m");
    const QImage reversed = shown.grab();
    const QRgb foreground = rgb(palette().terminalForeground);
    const QRgb background = rgb(palette().terminalBackground);
    EXPECT_EQ(shown.cellColour(reversed, 30, 4), foreground);
    EXPECT_EQ(shown.cellColour(reversed, 0, 0, {0.05, 0.05}), foreground);
    EXPECT_TRUE(shown.cellContains(reversed, 0, 0, background));
    EXPECT_EQ(shown.cellColour(reversed, 6, 0, {0.05, 0.05}), foreground);
    EXPECT_TRUE(shown.cellContains(reversed, 6, 0, rgb(palette().ansiColors[1])));
    EXPECT_EQ(shown.cellColour(reversed, 10, 0, {0.05, 0.05}), background);
    EXPECT_TRUE(shown.cellContains(reversed, 10, 0, foreground));
    // The cursor after "rev" shows against the light screen.
    EXPECT_EQ(shown.cellColour(reversed, 13, 0, {0.5, 0.1}), background);

    terminal.feed("\x1b[?5l");
    const QImage normal = shown.grab();
    EXPECT_EQ(shown.cellColour(normal, 30, 4), background);
    EXPECT_EQ(shown.cellColour(normal, 0, 0, {0.05, 0.05}), background);
    EXPECT_EQ(shown.cellColour(normal, 10, 0, {0.05, 0.05}), foreground);
}

TEST_P(TerminalEmulatorViewRenderers, ScrolledBackViewKeepsShowingTheSameRows)
{
    ShownTerminal shown(GetParam());
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    terminal.setScrollbackLimit(2500);
    for (int i = 1; i <= 100; ++i)
        terminal.feed("\x1b[3" + QByteArray::number(i % 7 + 1) + "mline " + QByteArray::number(i) + "\r\n");
    terminal.scrollBy(-20);
    const QImage before = shown.grab();

    for (int i = 101; i <= 160; ++i)
        terminal.feed("more output " + QByteArray::number(i) + "\r\n");
    EXPECT_EQ(shown.grab(), before);

    terminal.scrollToPosition(1.0);
    EXPECT_NE(shown.grab(), before);
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, TerminalEmulatorViewRenderers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Gpu" : "Image"; });

// Box-drawing lines reach their cells' edges, so that a column of "│" has
// no gaps and "┌─┐" joins, at any font size; and a character the terminal
// font lacks comes from a fallback font.
TEST_P(TerminalEmulatorViewRenderers, BoxDrawingJoinsAndMissingGlyphsFallBack)
{
    ShownTerminal shown(GetParam());
    ASSERT_TRUE(shown.exposed);
    if (GetParam() && !shown.view->isGpuRendererActive())
        GTEST_SKIP() << "this scene graph has no graphics API";
    TerminalEmulator &terminal = *shown.view->emulator();
    const QRgb background = rgb(palette().terminalBackground);
    for (const double fontSize : {9.0, 17.0}) {
        SCOPED_TRACE(fontSize);
        shown.view->setFontSize(fontSize);
        terminal.feed("\x1b[2J\x1b[H\xe2\x94\x82\r\n\xe2\x94\x82\r\n\xe2\x94\x82\r\n"
                      "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n\x1b[?25l");
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.grab().size() == shown.window.size() * shown.window.devicePixelRatio(); }));
        const QImage image = shown.grab();
        const QSizeF cell = shown.view->cellSize() * image.devicePixelRatio();
        const auto drawn = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) != background; };

        // Where the vertical line runs through the first cell.
        int lineX = -1;
        for (int x = 0; x < int(cell.width()) && lineX < 0; ++x) {
            if (drawn(x, int(cell.height() / 2)))
                lineX = x;
        }
        ASSERT_GE(lineX, 0) << "no vertical line drawn";
        for (int y = 0; y < int(3 * cell.height()); ++y)
            EXPECT_TRUE(drawn(lineX, y)) << "gap in the column of lines at pixel row " << y;

        // The corner row: one unbroken line from the first corner to the last.
        const int cornerTop = int(3 * cell.height());
        int lineY = -1;
        for (int y = cornerTop; y < cornerTop + int(cell.height()) && lineY < 0; ++y) {
            if (drawn(int(1.5 * cell.width()), y))
                lineY = y;
        }
        ASSERT_GE(lineY, 0) << "no horizontal line drawn";
        for (int x = lineX; x < int(2 * cell.width()) + lineX; ++x)
            EXPECT_TRUE(drawn(x, lineY)) << "the corners and the line do not join at pixel column " << x;
        EXPECT_TRUE(drawn(lineX, int(4 * cell.height()) - 1)) << "the corner does not reach down to its cell's edge";
    }

    // An emoji, which the terminal font lacks, is drawn by a fallback font:
    // its cell is neither blank nor the box an unassigned character gets.
    const auto firstCell = [&](const QByteArray &text) {
        terminal.feed("\x1b[2J\x1b[H" + text);
        const QImage image = shown.grab();
        const QSizeF cell = shown.view->cellSize() * image.devicePixelRatio();
        return image.copy(0, 0, int(cell.width()), int(cell.height()));
    };
    const QImage emoji = firstCell("\xf0\x9f\x98\x80");
    const QImage missing = firstCell("\xcd\xb8");
    const QImage blank = firstCell(" ");
    EXPECT_NE(emoji, missing);
    EXPECT_NE(emoji, blank);
}

// The line-drawing set's checkerboard (0x61, U+2592) is one, as in xterm:
// neighbouring pixels of its cell are the text's colour and the background
// in turn, where a blend of the two drew what looked like a solid block.
TEST(TerminalEmulatorView, MediumShadeIsACheckerboard)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    shown.view->emulator()->feed("\x1b(0a\x1b(B\x1b[?25l");
    const QImage image = shown.grab();
    const QSizeF cell = shown.view->cellSize() * image.devicePixelRatio();
    const QRgb foreground = rgb(palette().terminalForeground);
    const QRgb background = rgb(palette().terminalBackground);
    const int y = int(cell.height() / 2);
    for (int x = int(cell.width() / 4); x < int(cell.width() * 3 / 4); ++x) {
        const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
        const QRgb below = image.pixel(x, y + 1) & 0xFFFFFF;
        EXPECT_TRUE((pixel == foreground && below == background) || (pixel == background && below == foreground))
            << "at pixel " << x << ": " << std::hex << pixel << " over " << below;
    }
}

// The line-drawing set's diamond (0x60, U+25C6) spans its cell, as in
// xterm, where the font's glyph drew a dot a few pixels wide: it is solid
// along the cell's middle row and column and leaves the corners blank.
TEST(TerminalEmulatorView, DiamondSpansItsCell)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    shown.view->emulator()->feed("\x1b(0`\x1b(B\x1b[?25l");
    const QImage image = shown.grab();
    const QSizeF cell = shown.view->cellSize() * image.devicePixelRatio();
    const QRgb foreground = rgb(palette().terminalForeground);
    const QRgb background = rgb(palette().terminalBackground);
    const auto colour = [&](double x, double y) { return image.pixel(int(x), int(y)) & 0xFFFFFF; };
    const double w = cell.width();
    const double h = cell.height();
    for (double part = 0.2; part <= 0.8; part += 0.1) {
        EXPECT_EQ(colour(w * part, h / 2), foreground) << "middle row at " << part;
        EXPECT_EQ(colour(w / 2, h * part), foreground) << "middle column at " << part;
    }
    for (const QPointF corner : {QPointF(0, 0), QPointF(w - 1, 0), QPointF(0, h - 1), QPointF(w - 1, h - 1)})
        EXPECT_EQ(colour(corner.x(), corner.y()), background) << corner.x() << "," << corner.y();
}

TEST(TerminalEmulatorView, GridFollowsTheSizeAndTheFont)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    QSignalSpy sizes(&terminal, &TerminalEmulator::sizeChanged);
    const int columns = terminal.columns();

    shown.view->setFontSize(24);
    EXPECT_LT(terminal.columns(), columns);
    shown.view->setWidth(shown.view->width() / 2);
    EXPECT_EQ(terminal.columns(), int(shown.view->width() / shown.view->cellSize().width()));
    EXPECT_EQ(terminal.rows(), int(shown.view->height() / shown.view->cellSize().height()));
    EXPECT_EQ(sizes.count(), 2);
}

// A smaller font gives more rows; they are filled from the scrollback, so
// the prompt stays on the last row and no blank band opens at the top.
TEST(TerminalEmulatorView, ASmallerFontFillsTheNewRowsFromTheScrollback)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    shown.view->setFontSize(14);
    for (int line = 1; line <= 60; ++line)
        terminal.feed("line " + QByteArray::number(line) + "\r\n");
    terminal.feed("$");
    const int rowsBefore = terminal.rows();
    shown.view->setFontSize(12);
    ASSERT_GT(terminal.rows(), rowsBefore);
    const QStringList rows = screenRows(terminal);
    EXPECT_EQ(rows.last(), u"$"_s);
    EXPECT_EQ(rows.first(), u"line %1"_s.arg(60 - terminal.rows() + 2));
}

TEST(TerminalEmulatorView, KeysAndTypedTextBecomeBytes)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);

    QTest::keyClick(&shown.window, Qt::Key_L);
    QTest::keyClick(&shown.window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&shown.window, Qt::Key_Left);
    QInputMethodEvent typed;
    typed.setCommitString(u"\u00e9"_s);
    QCoreApplication::sendEvent(shown.view, &typed);
    // An input method's commit is text, kept as a paste keeps it: its
    // Ctrl-C would have interrupted the line and run the rest as typed.
    QInputMethodEvent committed;
    committed.setCommitString(u"echo safe\u0003X\u009Btouch\u001B pwned\n"_s);
    QCoreApplication::sendEvent(shown.view, &committed);

    QByteArray bytes;
    for (const QList<QVariant> &call : sent)
        bytes += call.at(0).toByteArray();
    EXPECT_EQ(bytes, QByteArray("l\x03\x1b[D\xc3\xa9"
                                "echo safeXtouch pwned\r"));

    // Ctrl+Shift+C copies the selection instead of sending anything.
    terminal.feed("copy me");
    terminal.setSelection(terminal.lineCount() - terminal.rows(), 0, terminal.lineCount() - terminal.rows(), 3);
    sent.clear();
    QTest::keyClick(&shown.window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"copy"_s);
    EXPECT_EQ(sent.count(), 0);
}

TEST(TerminalEmulatorView, TapInTheCursorRowMovesTheCursorThere)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    const QSizeF cell = shown.view->cellSize();
    const int lastRow = terminal.rows() - 1;
    terminal.feed("\x1b[" + QByteArray::number(lastRow + 1) + ";11H");
    ASSERT_EQ(terminal.cursorPosition(), QPoint(10, lastRow));

    const auto at = [&](qreal column, int row) { return QPointF(column * cell.width(), (row + 0.4) * cell.height()); };
    EXPECT_EQ(shown.view->tapToMoveBytes(at(4, lastRow)), QByteArray("\x1b[D").repeated(6));
    EXPECT_EQ(shown.view->tapToMoveBytes(at(13.2, lastRow)), QByteArray("\x1b[C").repeated(3));
    EXPECT_TRUE(shown.view->tapToMoveBytes(at(4, lastRow - 2)).isEmpty());
    EXPECT_TRUE(shown.view->tapToMoveBytes(at(10, lastRow)).isEmpty());

    QSignalSpy taps(shown.view, &TerminalEmulatorView::tapped);
    QTest::mouseClick(&shown.window, Qt::LeftButton, {}, at(4, lastRow).toPoint());
    EXPECT_EQ(taps.count(), 1);
}

TEST(TerminalEmulatorView, WheelScrollsTheScrollbackOrPressesArrowsInFullScreenPrograms)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    const auto wheel = [&](int angle) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(shown.view, &event);
    };
    for (int i = 0; i < 100; ++i)
        terminal.feed("line\r\n");
    const int bottom = terminal.viewportTop();

    wheel(120);
    EXPECT_EQ(terminal.viewportTop(), bottom - 3);
    // A touchpad's small steps add up to whole lines.
    for (int i = 0; i < 4; ++i)
        wheel(10);
    EXPECT_EQ(terminal.viewportTop(), bottom - 4);
    EXPECT_EQ(sent.count(), 0);

    terminal.feed("\x1b[?1049h");
    wheel(-120);
    QByteArray bytes;
    for (const QList<QVariant> &call : sent)
        bytes += call.at(0).toByteArray();
    EXPECT_EQ(bytes, QByteArray("\x1b[B").repeated(3));
}

TEST(TerminalEmulatorView, DraggingSelectsText)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    TerminalEmulator &terminal = *shown.view->emulator();
    terminal.feed("hello world");
    const QSizeF cell = shown.view->cellSize();
    const auto at = [&](qreal column) { return QPointF((column + 0.5) * cell.width(), 0.5 * cell.height()).toPoint(); };

    QTest::mousePress(&shown.window, Qt::LeftButton, {}, at(6));
    QTest::mouseMove(&shown.window, at(8));
    QTest::mouseMove(&shown.window, at(10));
    QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, at(10));
    EXPECT_EQ(terminal.selectedText(), u"world"_s);
}

TEST(TerminalEmulatorView, HoveringALinkShowsItsWholeTarget)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    shown.view->emulator()->feed("see https://example.com/a?x=1 here");
    const QSizeF cell = shown.view->cellSize();
    // Hover events straight to the item: the pointer buttons QTest keeps
    // from earlier tests would turn window moves into drags.
    const auto hoverAt = [&](int column) {
        const QPointF position((column + 0.5) * cell.width(), 0.5 * cell.height());
        QHoverEvent event(QEvent::HoverMove, position, shown.window.mapToGlobal(position), position);
        QCoreApplication::sendEvent(shown.view, &event);
        return shown.view->hoveredLink();
    };
    EXPECT_EQ(hoverAt(10), u"https://example.com/a?x=1"_s);
    EXPECT_EQ(hoverAt(1), QString());
}

// Touch has no pointer to hover with: a tap on a link asks to open it (the
// owner shows the target first). A tap elsewhere is a tap and focuses the
// terminal; a drag opens nothing; a mouse click stays a click.
TEST(TerminalEmulatorView, ATouchTapOnALinkAsksToOpenIt)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    auto *elsewhere = new QQuickItem(shown.window.contentItem());
    elsewhere->setFlag(QQuickItem::ItemIsFocusScope);
    shown.view->emulator()->feed("see \x1b]8;;https://example.com/a?x=1\x07the link\x1b]8;;\x07 here\r\nplain text");
    QSignalSpy linkTaps(shown.view, &TerminalEmulatorView::linkTapped);
    QSignalSpy taps(shown.view, &TerminalEmulatorView::tapped);
    const QSizeF cell = shown.view->cellSize();
    const auto at = [&](int column, int row) {
        return shown.view->mapToScene(QPointF((column + 0.5) * cell.width(), (row + 0.5) * cell.height())).toPoint();
    };
    QPointingDevice *touch = QTest::createTouchDevice();
    const auto tap = [&](QPoint point) {
        QTest::touchEvent(&shown.window, touch).press(0, point);
        QTest::touchEvent(&shown.window, touch).release(0, point);
    };

    elsewhere->forceActiveFocus();
    tap(at(6, 0));
    ASSERT_EQ(linkTaps.count(), 1);
    EXPECT_EQ(linkTaps.at(0).at(0).toUrl(), QUrl(u"https://example.com/a?x=1"_s));
    EXPECT_EQ(taps.count(), 0);
    EXPECT_TRUE(shown.view->hasActiveFocus());

    elsewhere->forceActiveFocus();
    tap(at(2, 1));
    EXPECT_EQ(taps.count(), 1);
    EXPECT_TRUE(shown.view->hasActiveFocus()) << "a tap beside the link did not focus the terminal";

    // A drag along the link opens nothing.
    ASSERT_GT(at(11, 0).x() - at(4, 0).x(), QGuiApplication::styleHints()->startDragDistance());
    QTest::touchEvent(&shown.window, touch).press(0, at(4, 0));
    QTest::touchEvent(&shown.window, touch).move(0, at(8, 0));
    QTest::touchEvent(&shown.window, touch).move(0, at(11, 0));
    QTest::touchEvent(&shown.window, touch).release(0, at(11, 0));
    QTest::mouseClick(&shown.window, Qt::LeftButton, {}, at(6, 0));
    EXPECT_EQ(linkTaps.count(), 1);
    EXPECT_EQ(taps.count(), 2) << "a plain mouse click on a link is a click";
}

TEST(TerminalEmulatorView, TerminalsOfOneFontShareTheirGlyphs)
{
    ShownTerminal shown(false);
    ASSERT_TRUE(shown.exposed);
    auto *second = new TerminalEmulatorView(shown.window.contentItem());
    auto *larger = new TerminalEmulatorView(shown.window.contentItem());
    larger->setFontSize(shown.view->fontSize() + 4);
    for (TerminalEmulatorView *view : {second, larger}) {
        view->setSize(QSizeF(200, 100));
        view->emulator()->feed("same text \x1b[31mred\x1b[0m");
    }
    shown.view->emulator()->feed("same text \x1b[31mred\x1b[0m");
    shown.grab();

    ASSERT_NE(shown.view->glyphAtlas(), nullptr);
    EXPECT_EQ(second->glyphAtlas(), shown.view->glyphAtlas());
    ASSERT_NE(larger->glyphAtlas(), nullptr);
    EXPECT_NE(larger->glyphAtlas(), shown.view->glyphAtlas());
}
