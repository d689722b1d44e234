/*
 * Tests the app's file dialog, shown alone in an inline QML window, by pressing it with mouse
 * clicks, touch taps and keys and checking what it hands back. SetUp builds a temporary folder
 * first. show() then writes an ApplicationWindow around the dialog, and that window's root
 * properties record accepted file URLs in `picked` and count rejections in `rejections`. The other
 * helpers find items by objectName, wait for list rows, and poll until the dialog closes with the
 * expected files. All helpers read m_window, so show() must succeed first; tests that call show()
 * again get a fresh root, and the counters start over.
 */
#include "support/app/InlineQmlWindow.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The app's file dialog alone in a themed window, pressed by mouse, finger
// and keyboard. The folder holds notes.txt and docs/inner.txt.
class FileDialogScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here stops SetUp, and gtest then skips the test body.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkdir(u"docs"_s);
        for (const QString &name : {u"notes.txt"_s, u"docs/inner.txt"_s}) {
            QFile file(m_dir.filePath(name));
            // Opening WriteOnly creates an empty file, and the QFile closes it as it leaves scope.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Shows the window at `size` with the dialog open; `settings` are more
    // of the dialog's properties.
    QQuickWindow *show(QSize size, const QByteArray &settings)
    {
        // `settings` is pasted verbatim into the QML text, so it must be valid property
        // assignments separated by semicolons. startFolder arrives as an initial property. The
        // readonly `dialog` property is how dialog() reaches the dialog from C++, and onAccepted
        // turns the selected URLs into strings for picked().
        m_window = m_shown.show(R"(
            import QtQuick
            import QtQuick.Controls
            import Ottavel
            ApplicationWindow {
                id: root
                visible: true
                property url startFolder
                property var picked: []
                property int rejections: 0
                readonly property OttavFileDialog dialog: fileDialog
                OttavThemeInstaller {}
                OttavFileDialog {
                    id: fileDialog
                    folder: root.startFolder
                    )" + settings + R"(
                    onAccepted: root.picked = selectedFiles.map(file => file.toString())
                    onRejected: root.rejections += 1
                }
                Component.onCompleted: fileDialog.open()
            })",
                                size, {{u"startFolder"_s, QUrl::fromLocalFile(m_dir.path())}});
        // A QML load failure leaves m_window null; callers wrap show() in ASSERT_NE and stop
        // there.
        if (!m_window)
            return nullptr;
        // Waits for the dialog's `opened` property, so no later press lands before the dialog is
        // up.
        const bool opened = QTest::qWaitFor([&] { return dialog()->property("opened").toBool(); });
        EXPECT_TRUE(opened) << "the dialog did not open";
        // Returns null when the dialog never opened, so the caller's ASSERT_NE ends the test
        // rather than pressing items that are not there.
        return opened ? m_window : nullptr;
    }

    // Valid only after show() has set m_window.
    QObject *dialog() const { return m_window->property("dialog").value<QObject *>(); }
    QQuickItem *named(const QString &name) const { return m_shown.shown(name); }
    // List rows come as delegates after the folder is read, so this polls. Rows that are not
    // visible are skipped, and if several visible rows match, the last one in the scan is kept. On
    // timeout a failure is recorded and null is returned.
    QQuickItem *row(const QString &entryName) const
    {
        QQuickItem *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QQuickItem *candidate : ShownMainWindow::itemsNamed(m_window->contentItem(), u"fileDialogRow"_s)) {
                if (candidate->property("name").toString() == entryName && candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        })) << entryName.toStdString();
        return found;
    }
    bool rendered() { return m_shown.rendered(); }
    void click(QQuickItem *target) { m_shown.click(target); }
    void tap(QQuickItem *target) { m_shown.tap(target); }
    void type(const char *text) { m_shown.type(text); }
    // The QML array of strings set by onAccepted, converted to a QStringList.
    QStringList picked() const { return m_window->property("picked").toStringList(); }
    // Builds the URL form the dialog reports; "docs/out.txt" becomes the file URL of the temporary
    // folder's path plus /docs/out.txt.
    QString fileUrl(const QString &relative) const { return QUrl::fromLocalFile(m_dir.filePath(relative)).toString(); }
    bool closedWith(const QStringList &files) const
    {
        // Both conditions are checked in one wait, because `picked` is set in onAccepted and the
        // dialog may still be visible at that moment.
        return QTest::qWaitFor([&] { return !dialog()->property("visible").toBool() && picked() == files; });
    }

    // Members are destroyed in reverse order, so the window held by m_shown goes before the
    // temporary folder and the scoped defaults are removed.
    ScopedUserDefaults m_defaults;
    QTemporaryDir m_dir;
    InlineQmlWindow m_shown;
    // Reassigned by every show(), so after a second show() it points at the new window.
    QQuickWindow *m_window = nullptr;
};

// Window sizes in logical pixels; the phone width is narrower than the dialog's 640 cap.
const QSize phone{390, 844};
const QSize desktop{1280, 800};

} // namespace

TEST_F(FileDialogScreen, SavesUnderANameTypedAndReturnAtEitherWidth)
{
    for (const QSize size : {phone, desktop}) {
        SCOPED_TRACE(size.width());
        ASSERT_NE(show(size, "fileMode: OttavFileDialogModel.SaveFile; title: \"Export\""), nullptr);
        QQuickItem *field = named(u"fileDialogNameField"_s);
        // Save mode puts the keyboard in the name field, which is why the later type() fills the
        // name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); })) << "saving starts in the name field";
        // Room for a name, whatever the width (the dialog is at most 640
        // wide).
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->width() >= std::min(size.width(), 640) - 40; }))
            << field->width();
        EXPECT_EQ(named(u"fileDialogAcceptButton"_s)->property("text").toString(), u"Save"_s);

        // The typed name carries a folder part and resolves against the start folder to
        // docs/out.txt.
        type("docs/out.txt");
        QTest::keyClick(m_window, Qt::Key_Return);
        EXPECT_TRUE(closedWith({fileUrl(u"docs/out.txt"_s)})) << picked().join(u' ').toStdString();
        // Accepting only returns a URL; no file is written to disk.
        EXPECT_FALSE(QFile::exists(m_dir.filePath(u"docs/out.txt"_s))) << "the dialog only picks";
    }
}

TEST_F(FileDialogScreen, EnteringAFolderThenSaveWorksTheFirstTimeByMouseAndTouch)
{
    // The same steps run once per way of pressing, so mouse and touch each get a fresh dialog.
    const struct {
        const char *name;
        std::function<void(QQuickItem *)> press;
    } ways[] = {
        {"mouse", [this](QQuickItem *target) { click(target); }},
        {"touch", [this](QQuickItem *target) { tap(target); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NE(show(phone, "fileMode: OttavFileDialogModel.SaveFile; fileName: \"report.txt\""), nullptr);
        // In save mode a single press on a folder row enters that folder.
        way.press(row(u"docs"_s));
        ASSERT_NE(row(u"inner.txt"_s), nullptr) << "the folder did not open";
        // The path bar makes its crumbs as they come into view, in no
        // order: the last one is the rightmost.
        const auto lastCrumb = [this] {
            QQuickItem *rightmost = nullptr;
            for (QQuickItem *crumb : ShownMainWindow::itemsNamed(m_window->contentItem(), u"pathCrumb"_s)) {
                if (!rightmost || crumb->mapToScene({}).x() > rightmost->mapToScene({}).x())
                    rightmost = crumb;
            }
            return rightmost ? rightmost->property("text").toString() : QString();
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastCrumb() == u"docs"_s; }))
            << "the path shows the folder listed, not " << lastCrumb().toStdString();
        // Accepting joins the folder now listed with the preset fileName, giving docs/report.txt.
        way.press(named(u"fileDialogAcceptButton"_s));
        EXPECT_TRUE(closedWith({fileUrl(u"docs/report.txt"_s)})) << picked().join(u' ').toStdString();
    }
}

TEST_F(FileDialogScreen, SavingOverAFileAsksAndCancelIsARejection)
{
    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.SaveFile; fileName: \"notes.txt\""), nullptr);
    // notes.txt already exists, so accepting asks to replace, and Replace then accepts.
    click(named(u"fileDialogAcceptButton"_s));
    click(named(u"fileDialogReplaceButton"_s));
    EXPECT_TRUE(closedWith({fileUrl(u"notes.txt"_s)}));

    // A new show() builds a new root, so `rejections` starts again at 0.
    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.SaveFile"), nullptr);
    click(named(u"fileDialogCancelButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->property("rejections").toInt() == 1; }));
    EXPECT_TRUE(picked().isEmpty());
    // Again a fresh window, so Escape must bring this window's count to 1, not 2.
    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.SaveFile"), nullptr);
    QTest::keyClick(m_window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->property("rejections").toInt() == 1; }));
    EXPECT_FALSE(dialog()->property("visible").toBool());
}

TEST_F(FileDialogScreen, OpensByKeyboardDoubleClickOrPickAndOpen)
{
    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
    EXPECT_EQ(named(u"fileDialogAcceptButton"_s)->property("text").toString(), u"Open"_s);
    // The list has the keyboard: Home to docs (the first row, which a
    // dialog opened by keys has rung already), Return opens it, Home and
    // Return open its file.
    QTest::keyClick(m_window, Qt::Key_Home);
    QTest::keyClick(m_window, Qt::Key_Return);
    ASSERT_NE(row(u"inner.txt"_s), nullptr);
    QTest::keyClick(m_window, Qt::Key_Home);
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_TRUE(closedWith({fileUrl(u"docs/inner.txt"_s)})) << picked().join(u' ').toStdString();

    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
    // Waits for a frame so row geometry is laid out before its centre is taken.
    ASSERT_TRUE(rendered());
    // Scene coordinates equal window coordinates, which QTest::mouseDClick expects.
    const QPoint at = row(u"notes.txt"_s)->mapToScene(row(u"notes.txt"_s)->boundingRect().center()).toPoint();
    QTest::mouseDClick(m_window, Qt::LeftButton, {}, at);
    EXPECT_TRUE(closedWith({fileUrl(u"notes.txt"_s)}));

    // Typing in the list starts a name in the field.
    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
    // Typing while the list has focus starts a name in the name field.
    type("docs/inner.txt");
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_TRUE(closedWith({fileUrl(u"docs/inner.txt"_s)}));

    ASSERT_NE(show(desktop, "fileMode: OttavFileDialogModel.OpenFiles"), nullptr);
    // This OpenFiles case checks that only inner.txt comes back: the press on notes.txt, in the
    // folder that was left, is not among the picked files.
    click(row(u"notes.txt"_s));
    click(row(u"docs"_s));
    click(row(u"inner.txt"_s));
    click(named(u"fileDialogAcceptButton"_s));
    EXPECT_TRUE(closedWith({fileUrl(u"docs/inner.txt"_s)}));
}

// A path wider than its bar scrolls; wherever it is scrolled to, the bar
// shows whole crumbs only, never a piece of a folder's name cut by its edge
// ("p" of "tmp" beside the up button).
TEST_F(FileDialogScreen, PathBarShowsOnlyWholeCrumbs)
{
    const QString deep = m_dir.filePath(u"first-level/second-level/third-level/fourth-level"_s);
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_NE(show(phone, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
    // Opens the deep folder through the dialog's chooser object rather than by pressing rows.
    QMetaObject::invokeMethod(dialog()->property("chooser").value<QObject *>(), "openFolder", Q_ARG(QString, deep));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog()->property("currentFolder") == QUrl::fromLocalFile(deep); }));
    QQuickItem *bar = named(u"fileDialogPath"_s);
    ASSERT_TRUE(rendered());
    // The scroll range in content coordinates; e.g. originX 0, contentWidth 900 and width 300 give
    // end 600.
    const qreal start = bar->property("originX").toReal();
    const qreal end = start + bar->property("contentWidth").toReal() - bar->width();
    ASSERT_GT(end, start) << "the path fits its bar";
    // Steps of 5 pixels; the last step passes end and is clamped to it, so the end position is
    // always checked.
    for (qreal x = start; x < end + 5; x += 5) {
        bar->setProperty("contentX", std::min(x, end));
        ASSERT_TRUE(rendered());
        for (QQuickItem *button : ShownMainWindow::itemsNamed(bar, u"pathCrumb"_s)) {
            // Opacity and the geometry checked below are read from the button's parent.
            QQuickItem *crumb = button->parentItem();
            const QRectF at = crumb->mapRectToItem(bar, crumb->boundingRect());
            // The half-pixel margins allow for fractional positions; crumbs fully outside the bar
            // are not checked.
            const bool inView = at.right() > 0.5 && at.left() < bar->width() - 0.5;
            if (inView && crumb->opacity() > 0) {
                EXPECT_TRUE(at.left() >= -0.5 && at.right() <= bar->width() + 0.5)
                    << button->property("text").toString().toStdString() << " cut at " << at.left() << "-"
                    << at.right() << " of 0-" << bar->width();
            }
        }
    }
}

// However long the path and the shown folder's name, and wherever the bar
// is scrolled, it ends with that folder's crumb, whole and at the bar's
// font size, its name cut short if it must be; a sign marks the crumbs
// scrolled away to the left.
TEST_F(FileDialogScreen, PathBarAlwaysShowsTheShownFolder)
{
    // Two cases: a long name, and one longer than the phone is wide, which must be shortened to
    // fit.
    const QString tail = u"a-rather-long-folder-name-here-and-longer-than-any-phone-is-wide"_s;
    for (const QString &relative : {u"docs/sub1/sub2/sub3/a-rather-long-folder-name-here"_s,
                                    u"docs/sub1/sub2/sub3/"_s + tail}) {
        SCOPED_TRACE(relative.toStdString());
        const QString deep = m_dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(deep));
        ASSERT_NE(show(phone, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
        QMetaObject::invokeMethod(dialog()->property("chooser").value<QObject *>(), "openFolder", Q_ARG(QString, deep));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog()->property("currentFolder") == QUrl::fromLocalFile(deep); }));
        QQuickItem *bar = named(u"fileDialogPath"_s);
        const auto currentCrumb = [&]() -> QQuickItem * {
            for (QQuickItem *button : ShownMainWindow::itemsNamed(bar, u"pathCrumb"_s)) {
                if (button->property("text").toString() == QFileInfo(deep).fileName())
                    return button;
            }
            return nullptr;
        };
        const auto wholeInView = [&] {
            QQuickItem *button = currentCrumb();
            // A crumb that is only partly opaque counts as not shown whole.
            if (!button || button->parentItem()->opacity() < 1)
                return false;
            const QRectF at = button->mapRectToItem(bar, button->boundingRect());
            return at.left() >= -0.5 && at.right() <= bar->width() + 0.5;
        };
        ASSERT_TRUE(rendered());
        EXPECT_TRUE(QTest::qWaitFor(wholeInView)) << "the shown folder's crumb is cut or hidden";
        // A titleScale of 1.0 means the name was cut short rather than drawn smaller.
        EXPECT_EQ(currentCrumb()->property("titleScale").toReal(), 1.0) << "its name was shrunk";
        const qreal start = bar->property("originX").toReal();
        const qreal end = start + bar->property("contentWidth").toReal() - bar->width();
        ASSERT_GT(end, start) << "the path fits its bar";
        QQuickItem *clippedSign = ShownMainWindow::childOf(bar, u"pathClippedBefore"_s);
        ASSERT_NE(clippedSign, nullptr);
        // True when the "/" crumb is visible at all, even partly.
        const auto showsTheTop = [&] {
            for (QQuickItem *button : ShownMainWindow::itemsNamed(bar, u"pathCrumb"_s)) {
                if (button->property("text").toString() == u"/"_s && button->parentItem()->opacity() > 0)
                    return true;
            }
            return false;
        };
        bool clipped = false;
        // Scrolls from the end back to the start in steps of 5, clamped so that start itself is
        // checked.
        for (qreal x = end; x > start - 5; x -= 5) {
            bar->setProperty("contentX", std::max(x, start));
            ASSERT_TRUE(rendered());
            EXPECT_TRUE(wholeInView()) << "scrolled to " << x;
            // Comparing two bools with EXPECT_NE demands that exactly one holds: the sign shows
            // exactly when the top's crumb is hidden.
            EXPECT_NE(clippedSign->isVisible(), showsTheTop()) << "scrolled to " << x;
            clipped = clipped || clippedSign->isVisible();
        }
        // At least one scroll position must have shown the sign, so the check above is not passing
        // on the sign alone.
        EXPECT_TRUE(clipped);
    }
}

// A path a fraction of a pixel wider than its bar: the bar keeps to its
// end, a hair past the start, where the top's crumb still shows whole; no
// sign says crumbs lie out of view before it (one showed at the bar's left
// edge, beside the whole "/"). A path wider by more hides the top's crumb
// and shows the sign.
TEST_F(FileDialogScreen, PathBarSignsOnlyCrumbsOutOfView)
{
    // A bare path bar with four fixed crumbs, without the dialog, so its width can be set exactly.
    m_window = m_shown.show(R"(
        import QtQuick
        import QtQuick.Controls
        import Ottavel
        ApplicationWindow {
            visible: true
            OttavThemeInstaller {}
            OttavPathCrumbs {
                objectName: "bar"
                width: 320
                crumbs: [{title: "/"}, {title: "home"}, {title: "ottavel-test"}, {title: "projects"}]
            }
        })", {320, 200});
    ASSERT_NE(m_window, nullptr);
    QQuickItem *bar = named(u"bar"_s);
    ASSERT_NE(bar, nullptr);
    // Widened until the whole path fits, so contentWidth gives the path's natural width.
    bar->setWidth(800);
    ASSERT_TRUE(rendered());
    const qreal pathWidth = bar->property("contentWidth").toReal();
    QQuickItem *sign = ShownMainWindow::childOf(bar, u"pathClippedBefore"_s);
    const auto topShown = [&] {
        for (QQuickItem *button : ShownMainWindow::itemsNamed(bar, u"pathCrumb"_s)) {
            if (button->property("text").toString() == u"/"_s)
                return button->parentItem()->opacity() > 0;
        }
        return false;
    };
    // Three cases narrower by less than a pixel and two by several pixels; only the latter should
    // hide "/".
    for (const qreal wider : {0.2, 0.45, 0.7, 4.0, 30.0}) {
        SCOPED_TRACE(wider);
        bar->setWidth(pathWidth - wider);
        // Waits until the bar has scrolled to its end and a frame is drawn before reading the
        // sign.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->property("atXEnd").toBool() && rendered(); }));
        EXPECT_NE(sign->isVisible(), topShown()) << "scrolled " << bar->property("contentX").toReal() - bar->property("originX").toReal();
    }
}

// Hidden entries show at a tap, or from the start for the key pickers.
TEST_F(FileDialogScreen, ShowsHiddenFoldersOnRequest)
{
    // The dot makes this entry hidden to the folder listing.
    QDir(m_dir.path()).mkdir(u".ssh"_s);
    ASSERT_NE(show(phone, "fileMode: OttavFileDialogModel.OpenFile"), nullptr);
    // Waiting for the docs row first means the listing has loaded, so the absence check that
    // follows is meaningful.
    ASSERT_NE(row(u"docs"_s), nullptr);
    const auto listsSsh = [&] {
        // Unlike row(), this also counts rows that are not visible.
        for (QQuickItem *candidate : ShownMainWindow::itemsNamed(m_window->contentItem(), u"fileDialogRow"_s)) {
            if (candidate->property("name").toString() == u".ssh"_s)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(listsSsh());
    tap(named(u"fileDialogHiddenButton"_s));
    EXPECT_TRUE(QTest::qWaitFor(listsSsh));

    // A fresh dialog with showHidden set lists .ssh without any tap.
    ASSERT_NE(show(phone, "fileMode: OttavFileDialogModel.OpenFile; showHidden: true"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(listsSsh));
}
