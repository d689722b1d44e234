#include "theme/OttavThemePaletteKey.h"
#include "platform/DesktopMotionSetting.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateSessionBus.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Scheme = OttavTheme::ColorScheme;

// Builds one of the shared components from a QML snippet, in an engine whose
// palette the test chooses.
class DesignComponents : public ::testing::Test
{
protected:
    DesignComponents() { m_engine.addImportPath(QStringLiteral("qrc:/")); }

    std::unique_ptr<QObject> make(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Ottavel\n" + body, QUrl());
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            ADD_FAILURE() << component.errorString().toStdString();
        return object;
    }

    void usePalette(OttavTheme::Case theme)
    {
        OttavThemePaletteKey::forEngine(&m_engine)->setPalette(OttavTheme(theme).palette(Scheme::dark));
    }

    // Runs `check` with each theme's light and dark palette in turn.
    template<typename Check>
    void inEveryPalette(Check check)
    {
        for (const OttavTheme &theme : OttavTheme::allCases()) {
            for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
                SCOPED_TRACE(theme.rawValue().toStdString() + (scheme == Scheme::dark ? " dark" : " light"));
                const OttavThemePalette palette = theme.palette(scheme);
                OttavThemePaletteKey::forEngine(&m_engine)->setPalette(palette);
                check(palette);
            }
        }
    }

    QQmlEngine m_engine;
};

bool settlesAt(QObject *object, const char *property, double expected)
{
    return QTest::qWaitFor([&] { return qFuzzyCompare(object->property(property).toDouble(), expected); });
}

QColor colourOf(QObject *object, const char *property)
{
    return object->property(property).value<QColor>();
}

struct PressCase
{
    const char *qml;
    double pressedScale;
    double pressedOpacity;
};

const PressCase pressCases[] = {
    {"OttavIconButtonStyle { tone: OttavIconButtonStyle.Accent }", 0.9, 1},
    {"OttavIconButtonStyle { tone: OttavIconButtonStyle.Destructive; size: 28 }", 0.9, 1},
    {"OttavRowButtonStyle { text: \"Row\" }", 0.985, 0.88},
    {"OttavCapsuleButtonStyle { text: \"Go\"; tone: OttavCapsuleButtonStyle.Neutral }", 0.94, 1},
    {"OttavCapsuleButtonStyle { text: \"Go\"; size: OttavCapsuleButtonStyle.Compact }", 0.94, 1},
    {"OttavPressButtonStyle { text: \"Tap\"; pressedScale: 0.88; pressedOpacity: 0.85 }", 0.88, 0.85},
};

} // namespace

TEST_F(DesignComponents, ButtonsAnswerPressesAndDisabling)
{
    for (const PressCase &row : pressCases) {
        SCOPED_TRACE(row.qml);
        auto button = make(row.qml);
        ASSERT_NE(button, nullptr);
        EXPECT_DOUBLE_EQ(button->property("scale").toDouble(), 1);
        EXPECT_DOUBLE_EQ(button->property("opacity").toDouble(), 1);

        button->setProperty("down", true);
        EXPECT_TRUE(settlesAt(button.get(), "scale", row.pressedScale));
        EXPECT_TRUE(settlesAt(button.get(), "opacity", row.pressedOpacity));

        // Disabled wins over pressed, whatever the tone.
        button->setProperty("enabled", false);
        EXPECT_TRUE(settlesAt(button.get(), "opacity", 0.45));

        // Reduce motion keeps the size but not the opacity.
        button->setProperty("enabled", true);
        button->setProperty("reduceMotion", true);
        EXPECT_TRUE(settlesAt(button.get(), "scale", 1));
        EXPECT_TRUE(settlesAt(button.get(), "opacity", row.pressedOpacity));
    }
}

// The styles take the flag from the desktop's setting the app installed.
TEST_F(DesignComponents, ButtonsFollowTheDesktopsReduceMotionSetting)
{
    PrivateSessionBus bus;
    FakeSettingsPortal portal(bus.connection(QStringLiteral("portal")));
    portal.preset(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    DesktopMotionSetting setting(bus.connection(QStringLiteral("app")));
    DesktopMotionSetting::setShared(&setting);
    auto button = make("OttavCapsuleButtonStyle { text: \"Go\" }");
    DesktopMotionSetting::setShared(nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->property("reduceMotion").toBool(); }, 10000));
    button->setProperty("down", true);
    EXPECT_TRUE(settlesAt(button.get(), "opacity", 1));
    EXPECT_DOUBLE_EQ(button->property("scale").toDouble(), 1);

    // Animations switched back on while the app runs.
    portal.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(settlesAt(button.get(), "scale", 0.94));
}

TEST_F(DesignComponents, PressedColoursChangeEvenWithReducedMotion)
{
    usePalette(OttavTheme::dracula);
    auto icon = make("OttavIconButtonStyle { tone: OttavIconButtonStyle.Accent; reduceMotion: true }");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(colourOf(icon.get(), "fill").rgb(), QColor(0xBD93F9).rgb());
    EXPECT_NEAR(colourOf(icon.get(), "fill").alphaF(), 0.12, 0.01);
    icon->setProperty("down", true);
    EXPECT_NEAR(colourOf(icon.get(), "fill").alphaF(), 0.22, 0.01);
    EXPECT_DOUBLE_EQ(icon->property("scale").toDouble(), 1);

    auto row = make("OttavRowButtonStyle { reduceMotion: true }");
    auto *wash = row->findChild<QObject *>(QStringLiteral("rowButtonWash"));
    ASSERT_NE(wash, nullptr);
    EXPECT_EQ(colourOf(wash, "color").alpha(), 0);
    row->setProperty("down", true);
    EXPECT_EQ(colourOf(wash, "color").rgb(), QColor(0xBD93F9).rgb());
    EXPECT_NEAR(colourOf(wash, "color").alphaF(), 0.12, 0.01);
}

TEST_F(DesignComponents, ColoursFollowTheLightOrDarkPalette)
{
    struct Row
    {
        OttavTheme::Case theme;
        double neutralShadowAlpha;
        QColor primaryForeground;
    };
    const Row rows[] = {
        {OttavTheme::dracula, 0.22, QColor::fromRgbF(0, 0, 0, 0.82)},
        {OttavTheme::solarizedLight, 0.08, QColor(Qt::white)},
    };
    for (const Row &row : rows) {
        usePalette(row.theme);
        auto icon = make("OttavIconButtonStyle {}");
        auto capsule = make("OttavCapsuleButtonStyle { text: \"Connect\" }");
        ASSERT_TRUE(icon && capsule);
        const QColor shadow = colourOf(icon.get(), "shadowColor");
        EXPECT_EQ(shadow.rgb() & 0xFFFFFF, 0u);
        EXPECT_NEAR(shadow.alphaF(), row.neutralShadowAlpha, 0.01);
        const QColor foreground = colourOf(capsule.get(), "foreground");
        EXPECT_EQ(foreground.rgb(), row.primaryForeground.rgb());
        EXPECT_NEAR(foreground.alphaF(), row.primaryForeground.alphaF(), 0.01);
        EXPECT_EQ(colourOf(capsule.get(), "fill"), OttavThemePaletteKey::forEngine(&m_engine)->accent());
    }
}

// A switch that is on fills its track with the theme's accent, so that on
// reads apart from off; the theme changes while it shows.
TEST_F(DesignComponents, SwitchesThatAreOnFillWithTheAccent)
{
    auto row = make("HostFormSwitch { title: \"Favorite\" }");
    ASSERT_NE(row, nullptr);
    auto *toggle = row->findChild<QObject *>(QStringLiteral("formSwitch"));
    ASSERT_NE(toggle, nullptr);
    QObject *track = toggle->property("indicator").value<QObject *>();
    for (const OttavTheme::Case theme : {OttavTheme::dracula, OttavTheme::solarizedLight}) {
        usePalette(theme);
        const QColor accent = OttavThemePaletteKey::forEngine(&m_engine)->accent();
        row->setProperty("checked", false);
        EXPECT_NE(colourOf(track, "color"), accent);
        row->setProperty("checked", true);
        EXPECT_EQ(colourOf(track, "color"), accent);
    }
}

namespace {

QColor over(const QColor &top, const QColor &under)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Relative luminance and the contrast ratio of two colours, as WCAG 2
// defines them.
double luminance(const QColor &colour)
{
    const auto linear = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

} // namespace

// The chosen half of a segmented control stands apart from the other by its
// colour, not by its bold title alone, in every theme: a theme's raised
// surface was darker than the track in One Dark and nearly its colour in
// others.
TEST_F(DesignComponents, TheChosenSegmentStandsOutInEveryTheme)
{
    inEveryPalette([&](const OttavThemePalette &palette) {
        auto control = make(R"(OttavSegmentedControl {
            width: 300
            options: [{ value: "organized", title: "Organized" }, { value: "recent", title: "Recent" }]
            value: "organized"
        })");
        ASSERT_NE(control, nullptr);
        const auto fill = [&](int index) {
            QVariant segment;
            QMetaObject::invokeMethod(control.get(), "segmentAt", Q_RETURN_ARG(QVariant, segment),
                                      Q_ARG(QVariant, index));
            auto *item = segment.value<QObject *>();
            return item ? colourOf(item->property("background").value<QObject *>(), "color") : QColor();
        };
        const QColor track = over(colourOf(control.get(), "color"), palette.background.color());
        const QColor chosen = over(fill(0), track);
        const QColor other = over(fill(1), track);
        EXPECT_GE(contrast(chosen, other), 1.25) << chosen.name().toStdString() << " beside "
                                                  << other.name().toStdString();
    });
}

// A disabled capsule reads as disabled in every theme, whatever its tone:
// no toned shape stands out from the window or card under it, and its
// title is fainter than the theme's captions. Only faded, the primary
// tone's light accent on a dark theme still stood out like a live button
// (Dracula's purple at about 2.3 to 1).
TEST_F(DesignComponents, DisabledCapsulesLookDisabledInEveryTheme)
{
    inEveryPalette([&](const OttavThemePalette &palette) {
        auto capsule = make("OttavCapsuleButtonStyle { text: \"Cancel\"; enabled: false }");
        ASSERT_NE(capsule, nullptr);
        const auto faded = [&](const char *property) {
            QColor colour = colourOf(capsule.get(), property);
            colour.setAlphaF(colour.alphaF() * capsule->property("opacity").toFloat());
            return colour;
        };
        for (const int tone : {0, 1, 2, 3}) {
            capsule->setProperty("tone", tone);
            for (const QColor &ground : {palette.background.color(), palette.surface.color()}) {
                SCOPED_TRACE("tone " + std::to_string(tone) + " on " + ground.name().toStdString());
                const QColor shape = over(faded("fill"), ground);
                const QColor title = over(faded("foreground"), shape);
                EXPECT_LE(contrast(shape, ground), 1.3) << shape.name().toStdString();
                EXPECT_LT(contrast(title, shape), contrast(palette.secondaryText.color(), ground))
                    << title.name().toStdString();
            }
        }
    });
}

// A menu and a picker's list stand out from whatever lies under them (the
// window, a sheet, a card, a field, the terminal) by an edge that shows in
// every theme: in the window's colour with an edge a shade darker, a menu
// over a dark theme's window or terminal showed no edge at all (about 1.05
// to 1 in Dracula and Nord).
TEST_F(DesignComponents, MenusAndPickerListsShowTheirEdgeInEveryTheme)
{
    inEveryPalette([&](const OttavThemePalette &palette) {
        for (const QByteArray popup : {"OttavMenu {}", "import QtQuick.Controls\nOttavPickerPopup { box: ComboBox {} }"}) {
            SCOPED_TRACE(popup.toStdString());
            auto made = make(popup);
            ASSERT_NE(made, nullptr);
            auto *surface = made->property("background").value<QObject *>();
            ASSERT_NE(surface, nullptr);
            const QColor fill = colourOf(surface, "color");
            const QColor edge = over(colourOf(surface->property("border").value<QObject *>(), "color"), fill);
            for (const QColor &under : {palette.background.color(), palette.surface.color(),
                                        palette.elevatedSurface.color(), palette.terminalBackground.color()})
                EXPECT_GE(contrast(edge, under), 1.8) << edge.name().toStdString() << " over "
                                                       << under.name().toStdString();
        }
    });
}

TEST_F(DesignComponents, BannerShowsOnlyWhatItIsGiven)
{
    struct Row
    {
        const char *properties;
        bool showsDetail;
        bool showsAction;
        bool indeterminate;
        double progress;
    };
    const Row rows[] = {
        {"detail: \"\"", false, false, true, 0},
        {"detail: \"2 of 5\"; progress: 0.5", true, false, false, 0.5},
        {"actionTitle: \"Cancel\"", false, false, true, 0},
        {"action: function() {}", false, false, true, 0},
        {"actionTitle: \"<b>Stop</b>\"; action: function() { clicks += 1 }; progress: 0", false, true, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.properties);
        auto banner = make("OttavLoadingBanner { property int clicks: 0; title: \"Refreshing sessions…\"; "
                           + QByteArray(row.properties) + " }");
        ASSERT_NE(banner, nullptr);
        auto *detail = banner->findChild<QObject *>(QStringLiteral("bannerDetail"));
        auto *action = banner->findChild<QObject *>(QStringLiteral("bannerAction"));
        auto *bar = banner->findChild<QObject *>(QStringLiteral("bannerProgress"));
        auto *spinner = banner->findChild<QObject *>(QStringLiteral("bannerSpinner"));
        auto *title = banner->findChild<QObject *>(QStringLiteral("bannerTitle"));
        ASSERT_TRUE(detail && action && bar && spinner && title);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Refreshing sessions…"));
        EXPECT_EQ(detail->property("visible").toBool(), row.showsDetail);
        EXPECT_EQ(action->property("visible").toBool(), row.showsAction);
        EXPECT_EQ(bar->property("indeterminate").toBool(), row.indeterminate);
        EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), row.progress);
        EXPECT_TRUE(spinner->property("running").toBool());
        if (row.showsAction) {
            QMetaObject::invokeMethod(action, "clicked");
            EXPECT_EQ(banner->property("clicks").toInt(), 1);
            // The button title is shown as given, never read as markup.
            EXPECT_TRUE(std::ranges::any_of(action->findChildren<QObject *>(), [](QObject *child) {
                const QVariant format = child->property("textFormat");
                return child->property("text") == QStringLiteral("<b>Stop</b>") && format.isValid()
                    && format.toInt() == 0; // Text.PlainText
            }));
        }
    }
}
