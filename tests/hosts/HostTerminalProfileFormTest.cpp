/*
 * Tests the form that edits a host's own terminal profile. The first test starts each case from a
 * fresh form loaded for a new host, applies a few setter calls, and compares the built profile
 * with the expected one; std::nullopt means the form reports no override at all. The second test
 * loads no profile and then a full one, checks that unset values show the global settings from
 * user defaults, and checks that the accessory-key comparison reads the global setting again on
 * each call. The third test checks the rows offered to the theme and scrollback pickers.
 */
#include "hosts/HostTerminalProfileForm.h"
#include "records/TerminalSettings.h"
#include "support/ScopedUserDefaults.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Key = TerminalAccessoryKey;

// Starts from a default profile and lets the lambda set only the fields a case overrides, so an
// expected value differs from the default exactly where the case says.
HostTerminalProfile profileWith(std::function<void(HostTerminalProfile &)> set)
{
    HostTerminalProfile profile;
    set(profile);
    return profile;
}

} // namespace

TEST(HostTerminalProfileForm, BuildsTheProfile)
{
    // Held for the whole test; the global font size is written through it before any form is made.
    ScopedUserDefaults defaults;
    using Edit = std::function<void(HostTerminalProfileForm &)>;
    // One case: a name for the failure trace, the edits made after loadForNewHost, and the profile
    // that should result.
    struct Row
    {
        const char *name;
        Edit edit;
        // std::nullopt means makeTerminalProfile should return no profile, not a default-valued
        // one.
        std::optional<HostTerminalProfile> expected;
    };
    const Row rows[] = {
        {"nothing overridden", [](HostTerminalProfileForm &) {}, std::nullopt},
        {"theme only", [](HostTerminalProfileForm &f) { f.setTerminalProfileThemeID(u"nord"_s); },
         profileWith([](HostTerminalProfile &p) { p.theme = OttavTheme::nord; })},
        {"unknown theme id", [](HostTerminalProfileForm &f) { f.setTerminalProfileThemeID(u"Nord"_s); }, std::nullopt},
        {"custom font size from the global one",
         [](HostTerminalProfileForm &f) { f.setUseCustomTerminalFontSize(true); },
         profileWith([](HostTerminalProfile &p) { p.fontSize = 14; })},
        {"font size limited to 24",
         [](HostTerminalProfileForm &f) {
             // 30 is above the upper bound, so the built profile carries 24.
             f.setUseCustomTerminalFontSize(true);
             f.setTerminalProfileFontSize(30);
         },
         profileWith([](HostTerminalProfile &p) { p.fontSize = 24; })},
        {"font size limited to 10",
         [](HostTerminalProfileForm &f) {
             f.setUseCustomTerminalFontSize(true);
             // 9.5 is below the lower bound and comes out as 10.
             f.setTerminalProfileFontSize(9.5);
         },
         profileWith([](HostTerminalProfile &p) { p.fontSize = 10; })},
        {"font size switched off again",
         [](HostTerminalProfileForm &f) {
             f.setUseCustomTerminalFontSize(true);
             f.setTerminalProfileFontSize(20);
             // Turning the switch off again drops the 20 set before, so nothing is overridden.
             f.setUseCustomTerminalFontSize(false);
         },
         std::nullopt},
        {"25000 lines", [](HostTerminalProfileForm &f) { f.setTerminalProfileScrollbackLines(25000); },
         profileWith([](HostTerminalProfile &p) { p.scrollbackLines = 25000; })},
        {"odd length becomes 5000", [](HostTerminalProfileForm &f) { f.setTerminalProfileScrollbackLines(777); },
         profileWith([](HostTerminalProfile &p) { p.scrollbackLines = 5000; })},
        {"custom bar with no keys is an override",
         [](HostTerminalProfileForm &f) {
             // Clearing every catalogue key with the switch on gives an empty list, which is still
             // an override: the expected profile holds an empty QList, not nullopt.
             f.setUseCustomTerminalAccessoryKeys(true);
             for (const Key key : Key::allCases())
                 f.setAccessoryKeySelected(key.rawValue(), false);
         },
         profileWith([](HostTerminalProfile &p) { p.accessoryKeys = QList<Key>(); })},
        {"keys in catalogue order, whatever the order chosen",
         [](HostTerminalProfileForm &f) {
             f.setUseCustomTerminalAccessoryKeys(true);
             for (const Key key : Key::allCases())
                 f.setAccessoryKeySelected(key.rawValue(), false);
             // Chosen in the order function1, escape, control, yet expected as control, escape,
             // function1; noSuchKey matches no catalogue key and adds nothing.
             f.setAccessoryKeySelected(u"function1"_s, true);
             f.setAccessoryKeySelected(u"escape"_s, true);
             f.setAccessoryKeySelected(u"control"_s, true);
             f.setAccessoryKeySelected(u"noSuchKey"_s, true);
         },
         profileWith([](HostTerminalProfile &p) { p.accessoryKeys = QList<Key>{Key::control, Key::escape, Key::function1}; })},
        {"custom bar switched off", [](HostTerminalProfileForm &f) {
             f.setUseCustomTerminalAccessoryKeys(true);
             f.setAccessoryKeySelected(u"tab"_s, false);
             // Switching the custom bar off discards the deselected tab, so the result is nullopt.
             f.setUseCustomTerminalAccessoryKeys(false);
         },
         std::nullopt},
    };
    // 14 is what the "custom font size from the global one" case expects: turning the switch on
    // without a size takes the global value.
    defaults->set(TerminalSettings::fontSizeKey, 14);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh form per row, so no row's edits reach the next.
        HostTerminalProfileForm form;
        form.loadForNewHost();
        row.edit(form);
        EXPECT_EQ(form.makeTerminalProfile(), row.expected);
    }
}

TEST(HostTerminalProfileForm, LoadsAProfileAndFallsBackToGlobals)
{
    ScopedUserDefaults defaults;
    defaults->set(TerminalSettings::fontSizeKey, 16);
    // The setting holds tab twice and tab first; the form later lists escape before tab, each
    // once.
    TerminalSettings::saveAccessoryKeys({Key::tab, Key::escape, Key::tab});

    HostTerminalProfileForm form;
    // No profile: an empty theme id, the global 16 pt shown but not custom, and scrollback 0,
    // which is also the first scrollback picker value.
    form.load(std::nullopt);
    EXPECT_EQ(form.terminalProfileThemeID(), QString());
    EXPECT_FALSE(form.useCustomTerminalFontSize());
    EXPECT_EQ(form.terminalProfileFontSize(), 16);
    EXPECT_EQ(form.fontSizeText(), u"16 pt"_s);
    EXPECT_EQ(form.terminalProfileScrollbackLines(), 0);
    EXPECT_FALSE(form.useCustomTerminalAccessoryKeys());
    EXPECT_EQ(form.terminalProfileAccessoryKeys(), (QStringList{u"escape"_s, u"tab"_s}));
    EXPECT_TRUE(form.matchesGlobalAccessoryKeys());
    // With nothing differing from the globals, no profile is built.
    EXPECT_EQ(form.makeTerminalProfile(), std::nullopt);

    const HostTerminalProfile profile = profileWith([](HostTerminalProfile &p) {
        p.theme = OttavTheme::dracula;
        p.fontSize = 20;
        p.scrollbackLines = 10000;
        p.accessoryKeys = QList<Key>{Key::copy};
    });
    // A full profile loads into the form and builds back into an equal profile.
    form.load(profile);
    EXPECT_EQ(form.terminalProfileThemeID(), u"dracula"_s);
    EXPECT_TRUE(form.useCustomTerminalFontSize());
    EXPECT_EQ(form.accessoryKeyCount(), 1);
    EXPECT_FALSE(form.matchesGlobalAccessoryKeys());
    EXPECT_EQ(form.makeTerminalProfile(), profile);

    // Matching the global keys counts each once; a change of the setting
    // is seen at once.
    form.matchCurrentGlobalKeys();
    EXPECT_EQ(form.accessoryKeyCount(), 2);
    EXPECT_TRUE(form.matchesGlobalAccessoryKeys());
    // The form still holds escape and tab, so it no longer matches once the setting is only tab.
    TerminalSettings::saveAccessoryKeys({Key::tab});
    EXPECT_FALSE(form.matchesGlobalAccessoryKeys());
}

TEST(HostTerminalProfileForm, PickerRows)
{
    ScopedUserDefaults defaults;
    HostTerminalProfileForm form;
    const QVariantList themes = form.themeOptions();
    // Asserted first, so the at() calls below stay in range: nine theme rows, the first being "Use
    // Global Setting".
    ASSERT_EQ(themes.size(), 9);
    EXPECT_EQ(themes.at(0).toMap().value(u"title"_s), u"Use Global Setting"_s);
    EXPECT_EQ(themes.at(4).toMap().value(u"value"_s), u"nord"_s);
    const QVariantList lengths = form.scrollbackOptions();
    // Five scrollback rows, from 0 up to 25000, each titled with a " lines" suffix.
    ASSERT_EQ(lengths.size(), 5);
    EXPECT_EQ(lengths.at(0).toMap().value(u"value"_s).toLongLong(), 0);
    EXPECT_EQ(lengths.at(4).toMap().value(u"value"_s).toLongLong(), 25000);
    EXPECT_TRUE(lengths.at(4).toMap().value(u"title"_s).toString().endsWith(u" lines"_s));
}
