#include "accessorykeys/TerminalAccessoryKey.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// The pickers read the catalogue through the QML singleton.
TEST(TerminalAccessoryKeyCatalog, ListsGroupsAndKeysToQml)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Ottavel
        QtObject {
            readonly property var groups: TerminalAccessoryKeyCatalog.categories
            readonly property var titles: groups.map(g => g.title)
            readonly property var counts: groups.map(g => g.keys.length)
            readonly property var firstTmux: groups[5].keys[2]
            readonly property var defaults: TerminalAccessoryKeyCatalog.defaultKeys
            readonly property var backspace: TerminalAccessoryKeyCatalog.key("backspace")
            readonly property var unknown: TerminalAccessoryKeyCatalog.key("Backspace")
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();

    EXPECT_EQ(object->property("titles").toStringList(),
              (QStringList{u"Core Keys"_s, u"Navigation"_s, u"Clipboard"_s, u"Control Shortcuts"_s,
                           u"Function Keys"_s, u"tmux"_s}));
    EXPECT_EQ(object->property("counts").toList(), (QVariantList{9, 7, 2, 4, 12, 8}));
    const QVariantMap splitVertical = object->property("firstTmux").toMap();
    EXPECT_EQ(splitVertical.value(u"rawValue"_s), u"tmuxSplitVertical"_s);
    EXPECT_EQ(splitVertical.value(u"shortLabel"_s), u"split |"_s);
    EXPECT_EQ(splitVertical.value(u"category"_s), u"tmux"_s);
    EXPECT_EQ(object->property("defaults").toStringList().size(), TerminalAccessoryKey::defaultKeys().size());
    const QVariantMap backspace = object->property("backspace").toMap();
    EXPECT_EQ(backspace.value(u"title"_s), u"Backspace"_s);
    EXPECT_EQ(backspace.value(u"helpText"_s), TerminalAccessoryKey(TerminalAccessoryKey::backspace).helpText());
    EXPECT_TRUE(object->property("unknown").toMap().isEmpty());
}
