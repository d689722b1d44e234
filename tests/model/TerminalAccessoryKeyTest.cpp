#include "accessorykeys/TerminalAccessoryKey.h"

#include "support/TerminalAccessoryKeyPrinter.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using Key = TerminalAccessoryKey;
using Category = TerminalAccessoryKeyCategory;

TEST(TerminalAccessoryKey, CatalogueRowsInOrder)
{
    struct Row
    {
        int index;
        QString raw;
        QString title;
        QString label;
        Category category;
        QString help;
    };
    const QString remote = QStringLiteral("Sends the matching terminal key sequence to the remote session.");
    const QString chord = QStringLiteral("Sends the default Ctrl-B prefix plus this tmux chord.");
    const QList<Row> rows{
        {0, u"control"_s, u"Sticky Control"_s, u"ctrl"_s, Category::core,
         u"Arms the next software-keyboard character as Control."_s},
        {3, u"arrowLeft"_s, u"Left Arrow"_s, QStringLiteral("\u2190"), Category::core, remote},
        {4, u"arrowUp"_s, u"Up Arrow"_s, QStringLiteral("\u2191"), Category::core, remote},
        {5, u"arrowDown"_s, u"Down Arrow"_s, QStringLiteral("\u2193"), Category::core, remote},
        {6, u"arrowRight"_s, u"Right Arrow"_s, QStringLiteral("\u2192"), Category::core, remote},
        {7, u"backspace"_s, u"Backspace"_s, QStringLiteral("\u232B"), Category::core, remote},
        {8, u"returnKey"_s, u"Return"_s, u"return"_s, Category::core, remote},
        {9, u"home"_s, u"Home"_s, u"Home"_s, Category::navigation, remote},
        {11, u"pageUp"_s, u"Page Up Key"_s, u"PgUp"_s, Category::navigation, remote},
        {12, u"pageDown"_s, u"Page Down Key"_s, u"PgDn"_s, Category::navigation, remote},
        {13, u"scrollPageUp"_s, u"Scroll Page Up"_s, QStringLiteral("Pg\u2191"), Category::navigation,
         u"Scrolls Ottavel's local scrollback without sending input to the host."_s},
        {14, u"scrollPageDown"_s, u"Scroll Page Down"_s, QStringLiteral("Pg\u2193"), Category::navigation,
         u"Scrolls Ottavel's local scrollback without sending input to the host."_s},
        {15, u"scrollLive"_s, u"Jump to Live Output"_s, u"Live"_s, Category::navigation,
         u"Returns the terminal viewport to the live bottom edge."_s},
        {16, u"copy"_s, u"Copy Selection"_s, u"copy"_s, Category::clipboard, u"Copies the selected terminal text."_s},
        {18, u"controlC"_s, u"Control-C"_s, u"^C"_s, Category::control,
         u"Sends this common Control shortcut as a single tap."_s},
        {21, u"controlL"_s, u"Control-L"_s, u"^L"_s, Category::control,
         u"Sends this common Control shortcut as a single tap."_s},
        {22, u"function1"_s, u"F1"_s, u"F1"_s, Category::function,
         u"Sends the xterm-compatible function-key escape sequence."_s},
        {33, u"function12"_s, u"F12"_s, u"F12"_s, Category::function,
         u"Sends the xterm-compatible function-key escape sequence."_s},
        {34, u"tmuxPrefix"_s, u"tmux Prefix"_s, u"tmux"_s, Category::tmux, u"Sends the default Ctrl-B tmux prefix."_s},
        {36, u"tmuxSplitVertical"_s, u"tmux Split Vertical"_s, u"split |"_s, Category::tmux, chord},
        {37, u"tmuxSplitHorizontal"_s, u"tmux Split Horizontal"_s, u"split -"_s, Category::tmux, chord},
        {41, u"tmuxCopyMode"_s, u"tmux Copy Mode"_s, u"scroll"_s, Category::tmux, chord},
    };
    ASSERT_EQ(Key::allCases().size(), 42);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw.toStdString());
        const Key key = Key::allCases().at(row.index);
        EXPECT_EQ(key.value(), row.index);
        EXPECT_EQ(key.rawValue(), row.raw);
        EXPECT_EQ(key.title(), row.title);
        EXPECT_EQ(key.shortLabel(), row.label);
        EXPECT_EQ(key.category(), row.category);
        EXPECT_EQ(key.helpText(), row.help);
    }
    EXPECT_TRUE(Key(Key::paste).helpText().contains(u"paste"_s));
}

TEST(TerminalAccessoryKey, EveryKeyRoundTripsAndIsDistinct)
{
    QSet<QString> raws, titles, labels;
    for (const Key key : Key::allCases()) {
        EXPECT_EQ(Key::fromRawValue(key.rawValue()), key);
        EXPECT_EQ(Key::fromJson(key.toJson()), key);
        EXPECT_FALSE(key.helpText().isEmpty());
        raws.insert(key.rawValue());
        titles.insert(key.title());
        labels.insert(key.shortLabel());
    }
    EXPECT_EQ(raws.size(), 42);
    EXPECT_EQ(titles.size(), 42);
    EXPECT_EQ(labels.size(), 42);
}

TEST(TerminalAccessoryKey, CategoriesPartitionTheCatalogueInOrder)
{
    const QList<std::pair<QString, QString>> expected{
        {u"core"_s, u"Core Keys"_s},         {u"navigation"_s, u"Navigation"_s},
        {u"clipboard"_s, u"Clipboard"_s},    {u"control"_s, u"Control Shortcuts"_s},
        {u"function"_s, u"Function Keys"_s}, {u"tmux"_s, u"tmux"_s},
    };
    const QList<int> sizes{9, 7, 2, 4, 12, 8};
    ASSERT_EQ(Category::allCases().size(), expected.size());

    QHash<Category, int> counts;
    int previous = 0;
    for (const Key key : Key::allCases()) {
        // Keys of one group are consecutive, groups appear in category order.
        EXPECT_GE(int(key.category().value()), previous);
        previous = key.category().value();
        ++counts[key.category()];
    }
    for (int i = 0; i < expected.size(); ++i) {
        const Category category = Category::allCases().at(i);
        EXPECT_EQ(category.rawValue(), expected[i].first);
        EXPECT_EQ(category.title(), expected[i].second);
        EXPECT_EQ(Category::fromRawValue(expected[i].first), category);
        EXPECT_EQ(counts.value(category), sizes[i]) << expected[i].first.toStdString();
    }
    EXPECT_FALSE(Category::fromRawValue(u"Core"_s).has_value());
    EXPECT_FALSE(Category::fromRawValue(u"Core Keys"_s).has_value());
}

TEST(TerminalAccessoryKey, MakesKeysOnlyFromExactRawValues)
{
    const QList<QString> noKey{u"Escape"_s, u"esc"_s, u" escape"_s, u"escape "_s, u"ESCAPE"_s, QString(), u"return"_s};
    for (const QString &text : noKey) {
        EXPECT_FALSE(Key::fromRawValue(text).has_value()) << text.toStdString();
        EXPECT_FALSE(Key::fromJson(text).has_value()) << text.toStdString();
    }
    EXPECT_EQ(Key::fromRawValue(u"escape"_s), Key(Key::escape));
    EXPECT_FALSE(Key::fromJson(QJsonValue(1)).has_value());
    EXPECT_FALSE(Key::fromJson(QJsonValue()).has_value());
    EXPECT_EQ(Key(Key::tab).toJson(), QJsonValue(u"tab"_s));
}

TEST(TerminalAccessoryKey, DefaultSelection)
{
    const QList<Key> expected{
        Key::control,           Key::escape,         Key::tab,           Key::arrowLeft,          Key::arrowUp,
        Key::arrowDown,         Key::arrowRight,     Key::backspace,     Key::returnKey,          Key::scrollPageUp,
        Key::scrollPageDown,    Key::scrollLive,     Key::copy,          Key::paste,              Key::controlC,
        Key::controlD,          Key::controlZ,       Key::controlL,      Key::tmuxPrefix,         Key::tmuxNewWindow,
        Key::tmuxSplitVertical, Key::tmuxSplitHorizontal, Key::tmuxPreviousWindow, Key::tmuxNextWindow, Key::tmuxDetach,
        Key::tmuxCopyMode,
    };
    EXPECT_EQ(Key::defaultKeys(), expected);
    for (const Key excluded : {Key::home, Key::end, Key::pageUp, Key::pageDown, Key::function1, Key::function12})
        EXPECT_FALSE(Key::defaultKeys().contains(excluded)) << excluded.rawValue().toStdString();
}

TEST(TerminalAccessoryKey, DeduplicatedKeepsFirstOccurrences)
{
    struct Row
    {
        QList<Key> input;
        QList<Key> expected;
    };
    const QList<Row> rows{
        {{Key::escape, Key::tab, Key::escape, Key::control, Key::tab}, {Key::escape, Key::tab, Key::control}},
        {{}, {}},
        {{Key::paste, Key::paste, Key::paste}, {Key::paste}},
        {{Key::pageUp, Key::scrollPageUp}, {Key::pageUp, Key::scrollPageUp}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Key::deduplicated(row.input), row.expected);
    EXPECT_EQ(Key::deduplicated(Key::allCases()), Key::allCases());
}

TEST(TerminalAccessoryKey, HashFollowsRawValue)
{
    EXPECT_EQ(qHash(Key(Key::copy), 7), qHash(u"copy"_s, 7));
    EXPECT_EQ(qHash(Category(Category::tmux), 7), qHash(u"tmux"_s, 7));
}
