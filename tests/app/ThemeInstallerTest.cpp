/*
 * Tests that the installer in the main QML window applies the theme named by a user-defaults key,
 * both to the window's painted background and to the shared palette key. It also checks that
 * changing or removing that value is followed, and that the system theme tracks the application
 * palette's window colour. The fixtures own scoped user defaults, a scoped app object, and either
 * a QML engine or a shown main window. backgroundPixel samples the grabbed window and
 * ScopedSystemAppearance changes the system appearance for one scope. The popup tests check that
 * controls in sheets and menus, whether already open or opened later, pick up a theme change.
 */
#include "design/OttavThemeInstaller.h"
#include "theme/OttavThemePaletteKey.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The user-defaults key the installer reads; the tests set and remove it to drive theme changes.
const QString themeKey = QStringLiteral("appearance.ideTheme");

// The colour at the bottom-left corner of the window, below the host list's
// toolbar and well away from any text.
QRgb backgroundPixel(QQuickWindow *window)
{
    // The mask drops the alpha byte, so results compare against 0xRRGGBB values. The pixel sits 4
    // pixels in from the left and bottom edges.
    return window->grabWindow().pixel(4, window->height() - 4) & 0xFFFFFF;
}

// Sets the application palette's window colour, as a desktop switching
// between light and dark does, and puts the original back afterwards.
class ScopedSystemAppearance
{
public:
    // The current palette is copied first so the destructor can restore it; nested instances
    // restore in reverse order of creation.
    explicit ScopedSystemAppearance(QColor window)
        : m_previous(QGuiApplication::palette())
    {
        QPalette palette = m_previous;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
    }
    ~ScopedSystemAppearance() { QGuiApplication::setPalette(m_previous); }

private:
    QPalette m_previous;
};

class MainWindowTheme : public ::testing::Test
{
protected:
    QQuickWindow *load()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        m_engine.load(QUrl(QStringLiteral("qrc:/Ottavel/app/Main.qml")));
        // Any other count of root objects, including zero after a load error, makes load() return
        // null.
        if (m_engine.rootObjects().size() != 1)
            return nullptr;
        auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        // The installer is looked up as a child of the window and stays null when it is not found.
        if (window)
            m_installer = window->findChild<OttavThemeInstaller *>();
        return window;
    }
    OttavThemePaletteKey *key() { return OttavThemePaletteKey::forEngine(&m_engine); }

    // Members are constructed in declaration order and destroyed in reverse, so the defaults and
    // the app object outlive the engine and its window.
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    QQmlApplicationEngine m_engine;
    OttavThemeInstaller *m_installer = nullptr;
};

} // namespace

TEST_F(MainWindowTheme, PaintsTheStoredThemesBackgroundAndFollowsChanges)
{
    m_defaults->set(themeKey, QStringLiteral("dracula"));
    QQuickWindow *window = load();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(m_installer, nullptr);
    EXPECT_EQ(m_installer->theme(), QStringLiteral("dracula"));
    EXPECT_EQ(key()->paletteId(), QStringLiteral("dracula"));
    EXPECT_EQ(backgroundPixel(window), 0x282A36u);

    m_defaults->set(themeKey, QStringLiteral("solarizedLight"));
    EXPECT_EQ(key()->paletteId(), QStringLiteral("solarizedLight"));
    EXPECT_FALSE(key()->isDark());
    // The palette key changes as soon as the value is set, but the repaint comes later, so the
    // pixel check polls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return backgroundPixel(window) == 0xFDF6E3u; }))
        << std::hex << backgroundPixel(window);

    // A value that names no theme, and a removed one, fall back to `system`.
    m_defaults->set(themeKey, QStringLiteral("Solarized Light"));
    EXPECT_EQ(m_installer->theme(), QStringLiteral("system"));
    m_defaults->set(themeKey, QStringLiteral("nord"));
    m_defaults->remove(themeKey);
    EXPECT_EQ(m_installer->theme(), QStringLiteral("system"));
    EXPECT_TRUE(key()->paletteId().startsWith(QStringLiteral("system-")));
}

TEST_F(MainWindowTheme, SystemThemeFollowsTheSystemAppearance)
{
    // A light window colour makes the system appearance read as light while this object lives.
    ScopedSystemAppearance light(QColor(0xEF, 0xEF, 0xEF));
    QQuickWindow *window = load();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(m_installer->isSystemDark());
    EXPECT_EQ(key()->paletteId(), QStringLiteral("system-light"));
    EXPECT_EQ(backgroundPixel(window), 0xF5F7FBu);

    {
        // Inside this block the appearance reads as dark; on leaving it, the light palette comes
        // back.
        ScopedSystemAppearance dark(QColor(0x20, 0x20, 0x20));
        EXPECT_TRUE(m_installer->isSystemDark());
        EXPECT_EQ(key()->paletteId(), QStringLiteral("system-dark"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return backgroundPixel(window) == 0x0B0F14u; }));

        // A named theme keeps its own palette whatever the system does.
        m_defaults->set(themeKey, QStringLiteral("solarizedLight"));
        EXPECT_EQ(key()->paletteId(), QStringLiteral("solarizedLight"));
    }
    EXPECT_FALSE(m_installer->isSystemDark());
    EXPECT_EQ(key()->paletteId(), QStringLiteral("solarizedLight"));
}

// With no installer, the key reports the system-dark palette even though the stored default names
// another theme.
TEST(OttavThemePaletteKey, ReadsSystemDarkWithoutAnInstaller)
{
    ScopedUserDefaults defaults;
    defaults->set(themeKey, QStringLiteral("nord"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Ottavel
        QtObject {
            readonly property string paletteId: OttavThemePaletteKey.paletteId
            readonly property color background: OttavThemePaletteKey.background
            readonly property int ansiCount: OttavThemePaletteKey.ansiColors.length
            readonly property color scrollBackground: scroll.background.color
            readonly property Item scroll: OttavThemedScrollContent {}
        }
    )",
                      QUrl());
    // The created object is owned here; on failure the component's error string is printed.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("paletteId").toString(), QStringLiteral("system-dark"));
    EXPECT_EQ(object->property("background").value<QColor>(), QColor(0x0B, 0x0F, 0x14));
    EXPECT_EQ(object->property("ansiCount").toInt(), 16);

    // Screens see a new palette as soon as one is put in.
    OttavThemePaletteKey::forEngine(&engine)->setPalette(OttavTheme(OttavTheme::nord).palette(OttavTheme::ColorScheme::dark));
    EXPECT_EQ(object->property("paletteId").toString(), QStringLiteral("nord"));
    EXPECT_EQ(object->property("background").value<QColor>(), QColor(0x2E, 0x34, 0x40));
    EXPECT_EQ(object->property("scrollBackground").value<QColor>(), QColor(0x2E, 0x34, 0x40));
}

namespace {

QColor paletteColour(QObject *control, const char *role)
{
    // Each step allows a null, so a missing control or palette yields an invalid QColor and the
    // comparison simply fails.
    QObject *palette = control ? control->property("palette").value<QObject *>() : nullptr;
    return palette ? palette->property(role).value<QColor>() : QColor();
}

// Standard controls inside sheets and menus: those open while the theme
// changes follow it, and those opened afterwards (a menu on a screen pushed
// inside a sheet included) take the new colours, not the ones they were
// made with.
class PopupsTheme : public ::testing::Test
{
protected:
    OttavThemePalette palette(const char *theme)
    {
        return OttavTheme::fromRawValue(QString::fromLatin1(theme))->palette(OttavTheme::ColorScheme::light);
    }
    bool follows(const QString &name, const char *role, const QColor &expected)
    {
        // Polls because an open popup may update its palette only after pending events are
        // processed.
        return QTest::qWaitFor([&] { return paletteColour(m_main.item(name), role) == expected; });
    }
    QColor colourOf(const QString &name, const char *role) { return paletteColour(m_main.item(name), role); }

    // Declaration order again makes the defaults and the app object outlive the shown window.
    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ShownMainWindow m_main;
};

} // namespace

TEST_F(PopupsTheme, OpenAndLaterPopupsFollowAThemeChange)
{
    m_defaults->set(themeKey, QStringLiteral("solarizedLight"));
    ASSERT_TRUE(m_main.load());

    // A sheet open while the theme changes.
    m_main.click(m_main.item(QStringLiteral("addHostButton")));
    ASSERT_TRUE(m_main.clickShown(QStringLiteral("newHostItem")));
    ASSERT_NE(m_main.shown(QStringLiteral("cancelButton")), nullptr);
    // The theme changes while the new-host sheet and its cancel button are open.
    m_defaults->set(themeKey, QStringLiteral("dracula"));
    const OttavThemePalette dracula = palette("dracula");
    EXPECT_TRUE(follows(QStringLiteral("cancelButton"), "buttonText", dracula.text.color()))
        << colourOf(QStringLiteral("cancelButton"), "buttonText").name().toStdString();
    ASSERT_TRUE(m_main.clickShown(QStringLiteral("cancelButton")));

    // A menu on a screen pushed inside a sheet, all made after the change.
    ASSERT_TRUE(m_main.clickShown(QStringLiteral("settingsButton")));
    ASSERT_TRUE(m_main.clickShown(QStringLiteral("sshKeysRow")));
    // The settings sheet, the pushed keys screen and its menu are all created after the change, so
    // they must start with the new palette.
    ASSERT_TRUE(m_main.clickShown(QStringLiteral("addKeyButton")));
    ASSERT_NE(m_main.shown(QStringLiteral("generateKeyItem")), nullptr);
    EXPECT_TRUE(follows(QStringLiteral("generateKeyItem"), "window", dracula.background.color()))
        << colourOf(QStringLiteral("generateKeyItem"), "window").name().toStdString();
    EXPECT_EQ(colourOf(QStringLiteral("generateKeyItem"), "windowText"), dracula.text.color());

    // And back, with the menu still open.
    m_defaults->set(themeKey, QStringLiteral("solarizedLight"));
    const OttavThemePalette light = palette("solarizedLight");
    EXPECT_TRUE(follows(QStringLiteral("generateKeyItem"), "windowText", light.text.color()))
        << colourOf(QStringLiteral("generateKeyItem"), "windowText").name().toStdString();
    EXPECT_TRUE(follows(QStringLiteral("backButton"), "buttonText", light.text.color()));
}
