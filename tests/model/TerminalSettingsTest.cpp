/*
 * Checks how terminal settings are read from stored JSON values and written back: accessory keys
 * as comma-separated names, a font size held to a range, scrollback lines limited to a fixed set
 * of options, and a renderer flag. Reading tests give expectSettingReadings rows that pair a
 * stored value (nullopt for none) with the reading expected, along with the reader to call.
 * Writing tests open a ScopedUserDefaults and check the raw value a setter left under the
 * setting's key.
 */
#include "records/TerminalSettings.h"

#include "support/ScopedUserDefaults.h"
#include "support/SettingsReadings.h"
#include "support/TerminalAccessoryKeyPrinter.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

using Key = TerminalAccessoryKey;

TEST(TerminalSettings, AccessoryKeysReadFromStoredText)
{
    const QList<Key> defaults = Key::defaultKeys();
    // Names match exactly and with case, unknown names are skipped, and repeats keep their first
    // place, so "tab,meta,tab" gives just tab. Text that holds only unknown names, like "meta" or
    // "Escape", falls back to the defaults, and so does a value that is not a string. Text with no
    // names at all, whether empty or only commas, reads as an empty list.
    expectSettingReadings<QList<Key>>(TerminalSettings::accessoryKeysKey,
                               {
                                   {std::nullopt, defaults},
                                   {u""_s, {}},
                                   {u",,,"_s, {}},
                                   {u"meta"_s, defaults},
                                   {u"tab,meta,tab"_s, {Key::tab}},
                                   // A space after the comma makes the name unknown.
                                   {u"escape, tab"_s, {Key::escape}},
                                   {u"Escape"_s, defaults},
                                   {u",paste,,copy,"_s, {Key::paste, Key::copy}},
                                   {u"escape,tab,escape,control,tab"_s, {Key::escape, Key::tab, Key::control}},
                                   {QJsonValue(5), defaults},
                                   {QJsonValue(true), defaults},
                               },
                               TerminalSettings::loadAccessoryKeys);
}

TEST(TerminalSettings, AccessoryKeysStoredAsCommaSeparatedRawValues)
{
    // Encoding drops repeats in first-seen order.
    EXPECT_EQ(TerminalSettings::encodeAccessoryKeys({Key::tab, Key::escape, Key::tab}), u"tab,escape"_s);
    EXPECT_EQ(TerminalSettings::encodeAccessoryKeys({}), QString());
    // The stored default must decode back to exactly the default keys, so the two stay in step.
    EXPECT_EQ(TerminalSettings::defaultAccessoryKeysStorage(),
              TerminalSettings::encodeAccessoryKeys(Key::defaultKeys()));
    EXPECT_EQ(TerminalSettings::decodeAccessoryKeys(TerminalSettings::defaultAccessoryKeysStorage()),
              Key::defaultKeys());

    ScopedUserDefaults settings;
    TerminalSettings::saveAccessoryKeys({Key::function1, Key::paste, Key::function1});
    EXPECT_EQ(settings->object(TerminalSettings::accessoryKeysKey), QJsonValue(u"function1,paste"_s));
    EXPECT_EQ(TerminalSettings::loadAccessoryKeys(), (QList<Key>{Key::function1, Key::paste}));
    // Choosing no keys is kept as a choice, not replaced by the defaults.
    TerminalSettings::saveAccessoryKeys({});
    EXPECT_TRUE(TerminalSettings::loadAccessoryKeys().isEmpty());
}

TEST(TerminalSettings, FontSizeDefaultsAndLimits)
{
    // Values below 10, negative ones and text that is not a number such as "large" all read as 10,
    // and values above 24 read as 24. Only a missing value gets the default 12, and numeric text
    // like "16" is parsed.
    expectSettingReadings<double>(TerminalSettings::fontSizeKey,
                           {
                               {std::nullopt, 12},
                               {QJsonValue(9), 10},
                               {QJsonValue(10), 10},
                               {QJsonValue(13.5), 13.5},
                               {QJsonValue(30), 24},
                               {QJsonValue(24), 24},
                               {QJsonValue(-3), 10},
                               {QJsonValue(u"16"_s), 16},
                               {QJsonValue(u"large"_s), 10},
                           },
                           TerminalSettings::fontSize);

    ScopedUserDefaults settings;
    TerminalSettings::setFontSize(40);
    EXPECT_EQ(settings->object(TerminalSettings::fontSizeKey), QJsonValue(24));
    // A NaN size, which compares false against both bounds, still comes out as the lower bound 10.
    EXPECT_EQ(TerminalSettings::limitedFontSize(std::numeric_limits<double>::quiet_NaN()), 10);
}

TEST(TerminalSettings, ScrollbackLinesOnlyFromTheOptions)
{
    // Only the four listed options are accepted, as numbers or as numeric text. Anything else,
    // like 3000, 0 or a negative count, reads as the default 5000.
    expectSettingReadings<int>(TerminalSettings::scrollbackLinesKey,
                        {
                            {std::nullopt, 5000},
                            {QJsonValue(3000), 5000},
                            {QJsonValue(25000), 25000},
                            {QJsonValue(2500), 2500},
                            {QJsonValue(10000), 10000},
                            {QJsonValue(0), 5000},
                            {QJsonValue(-2500), 5000},
                            {QJsonValue(u"10000"_s), 10000},
                        },
                        TerminalSettings::scrollbackLines);

    ScopedUserDefaults settings;
    // The setter applies the same rule before storing, so 3000 is saved as 5000.
    TerminalSettings::setScrollbackLines(3000);
    EXPECT_EQ(settings->object(TerminalSettings::scrollbackLinesKey), QJsonValue(5000));
    TerminalSettings::setScrollbackLines(10000);
    EXPECT_EQ(settings->object(TerminalSettings::scrollbackLinesKey), QJsonValue(10000));
    EXPECT_EQ(TerminalSettings::scrollbackOptions, (std::array<int, 4>{2500, 5000, 10000, 25000}));
}

TEST(TerminalSettings, GpuRendererOnlyFromABoolean)
{
    // Only a JSON true turns the renderer on. The text "true" and the number 1 read as false, the
    // same as a missing value.
    expectSettingReadings<bool>(TerminalSettings::useMetalRendererKey,
                         {
                             {std::nullopt, false},
                             {QJsonValue(true), true},
                             {QJsonValue(false), false},
                             {QJsonValue(u"true"_s), false},
                             {QJsonValue(1), false},
                         },
                         TerminalSettings::useMetalRenderer);

    ScopedUserDefaults settings;
    TerminalSettings::setUseMetalRenderer(true);
    EXPECT_EQ(settings->object(u"terminal.useMetalRenderer.v2"_s), QJsonValue(true));
}
