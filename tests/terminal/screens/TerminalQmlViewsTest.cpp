/*
 * Loads QML views of the module offscreen in a QQuickView, with their initial properties set and
 * every engine warning collected, then drives them by objectName through mouse clicks, touch-free
 * wheel events and signal spies. The accessory bar tests check that a tapped Control key arms the
 * bar and the next key sends its byte and disarms it, and that a narrow bar scrolls sideways with
 * fades at its edges. The camera sheet test checks the no-camera label, the disabled shutter and
 * Cancel, and skips on a machine that has a camera.
 */
#include "common/TerminalRepeatScheduler.h"
#include "theme/OttavThemePalette.h"
#include "media/CameraCaptureSheet.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalEmulator.h"

#include <QGuiApplication>
#include <QMediaDevices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Items made by loaders and repeaters are found through the visual tree.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    // Depth-first and pre-order: the item itself is checked before its children, the first match
    // wins, and nullptr means no item in the subtree has the name.
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// A QML screen of the module, loaded and shown, with its warnings kept.
struct QmlScreen
{
    QmlScreen(const QString &source, const QVariantMap &properties)
    {
        view.engine()->addImportPath(u"qrc:/"_s);
        // Connected before setSource, so warnings raised while the file loads are kept too.
        QObject::connect(view.engine(), &QQmlEngine::warnings, [this](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors)
                warnings << error.toString();
        });
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Set before setSource, so the root object is created with these properties already in
        // place.
        view.setInitialProperties(properties);
        view.setSource(QUrl(source));
        view.resize(600, 300);
        view.show();
    }

    // Any collected warning counts as a failure; the window wait is reached only once the view is
    // Ready.
    bool isShown() { return view.status() == QQuickView::Ready && QTest::qWaitForWindowExposed(&view) && warnings.isEmpty(); }
    // Collected warnings followed by the view's own load errors, one per line, for the assertion's
    // message.
    QString problems() const
    {
        QStringList all = warnings;
        for (const QQmlError &error : view.errors())
            all << error.toString();
        return all.join(u'\n');
    }
    // Clicks the centre of the item's bounding rect, mapped into the view's scene coordinates.
    void click(QQuickItem *item) { QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint()); }

    QQuickView view;
    QStringList warnings;
};

} // namespace

TEST(TerminalAccessoryBarView, ShowsTheKeysAndSendsOnTap)
{
    TerminalEmulator terminal;
    TerminalAccessoryBar bar(&terminal, OttavThemePalette::systemDark(),
                             {TerminalAccessoryKey::control, TerminalAccessoryKey::escape, TerminalAccessoryKey::home},
                             TerminalRepeatScheduler::eventLoop());
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);

    QmlScreen screen(u"qrc:/Ottavel/terminal/TerminalAccessoryBarView.qml"_s, {{u"bar"_s, QVariant::fromValue(&bar)}});
    ASSERT_TRUE(screen.isShown()) << screen.problems().toStdString();
    QQuickView &view = screen.view;

    QQuickItem *escape = findItem(view.rootObject(), u"accessoryKey_escape"_s);
    QQuickItem *control = findItem(view.rootObject(), u"accessoryKey_control"_s);
    ASSERT_TRUE(escape && control);
    // Control only arms the bar; the byte goes out with the next key.
    screen.click(control);
    EXPECT_TRUE(bar.isCtrlArmed());
    screen.click(escape);
    ASSERT_EQ(sent.count(), 1);
    // Escape after an armed Control still sends the lone 0x1b, in one bytesToSend emission.
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("\x1b"));
    EXPECT_FALSE(bar.isCtrlArmed());
}

// In a narrow window the row scrolls under the wheel, fades show that keys
// lie beyond either edge, and no key shows under the keyboard button.
TEST(TerminalAccessoryBarView, ScrollsSidewaysAndShowsItsEdges)
{
    TerminalEmulator terminal;
    TerminalAccessoryBar bar(&terminal, OttavThemePalette::systemDark(), TerminalAccessoryKey::defaultKeys(),
                             TerminalRepeatScheduler::eventLoop());
    QmlScreen screen(u"qrc:/Ottavel/terminal/TerminalAccessoryBarView.qml"_s, {{u"bar"_s, QVariant::fromValue(&bar)}});
    // Resized before show: at 320 wide the default keys no longer fit, so the row has content past
    // its trailing edge.
    screen.view.resize(320, 48);
    ASSERT_TRUE(screen.isShown()) << screen.problems().toStdString();
    QQuickItem *root = screen.view.rootObject();
    // The fades are read only once the root has taken the 320 width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->width() == 320; }));
    QQuickItem *leading = findItem(root, u"leadingEdgeFade"_s);
    QQuickItem *trailing = findItem(root, u"trailingEdgeFade"_s);
    QQuickItem *dismiss = findItem(root, u"dismissKeyboardButton"_s);
    EXPECT_FALSE(leading->isVisible());
    EXPECT_TRUE(trailing->isVisible());
    // The row is clipped where the fade ends, before the keyboard button.
    EXPECT_LE(trailing->mapToScene({trailing->width(), 0}).x(), dismiss->mapToScene({0, 0}).x());

    // A point inside the 48-high bar; 40 notches of -120 each give 4800 units of vertical delta,
    // enough to reach the row's far end.
    const QPointF at(60, 24);
    for (int turn = 0; turn < 40; ++turn) {
        QWheelEvent wheel(at, screen.view.mapToGlobal(at.toPoint()), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&screen.view, &wheel);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return leading->isVisible() && !trailing->isVisible(); }))
        << "the wheel did not scroll the row to its end";
}

TEST(CameraCaptureSheetView, SaysThereIsNoCameraAndCancels)
{
    QmlScreen screen(u"qrc:/Ottavel/media/CameraCaptureSheetView.qml"_s, {});
    ASSERT_TRUE(screen.isShown()) << screen.problems().toStdString();
    auto *sheet = screen.view.rootObject()->property("sheet").value<CameraCaptureSheet *>();
    ASSERT_TRUE(sheet);
    // Checked after loading, so the sheet is still created and verified on a machine with a
    // camera.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    // The string-based SIGNAL form is used because cancelled is declared on the QML root object.
    QSignalSpy cancelled(screen.view.rootObject(), SIGNAL(cancelled()));

    QQuickItem *label = findItem(screen.view.rootObject(), u"noCameraLabel"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isVisible(); }));
    EXPECT_EQ(label->property("text").toString(), u"No camera"_s);
    EXPECT_FALSE(findItem(screen.view.rootObject(), u"shutterButton"_s)->isEnabled());
    screen.click(findItem(screen.view.rootObject(), u"cancelButton"_s));
    EXPECT_EQ(cancelled.count(), 1);
}
