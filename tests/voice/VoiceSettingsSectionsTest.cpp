/*
 * Tests the settings sheet's voice sections: SettingsSheetModel bound to a VoiceInputController
 * whose factory logs every engine/model pair it builds. One test checks that loading reflects the
 * stored choices, with unknown models shown as base, without writing anything. Another checks that
 * picking an engine or model stores it and rebuilds the transcriber. The last loads the sheet's
 * QML into a view and checks that the drawn sections appear and disappear with the picks.
 */
#include "app/SettingsSheetModel.h"
#include "voice/VoiceInputController.h"
#include "voice/VoiceSettings.h"

#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "voice/ScriptedTranscriber.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The settings sheet's voice sections over a controller whose engines are
// scripted; every transcriber it builds is counted.
struct SettingsHarness
{
    explicit SettingsHarness(const QString &engine = {}, const QString &model = {})
    {
        if (!engine.isEmpty())
            defaults->set(VoiceSettings::engineKey, engine);
        if (!model.isEmpty())
            defaults->set(VoiceSettings::whisperModelKey, model);
        // Every pair the controller builds is appended, so the tests can see each rebuild the
        // picks cause.
        controller = std::make_unique<VoiceInputController>([this](SpeechEngine e, WhisperModel m) {
            built.append(e.rawValue() + u'/' + m.rawValue());
            return std::make_unique<ScriptedTranscriber>(built.last());
        });
    }

    ScopedUserDefaults defaults;
    QStringList built;
    std::unique_ptr<VoiceInputController> controller;
};

} // namespace

TEST(VoiceSettingsSections, LoadingShowsTheStoredChoicesAndWritesNothing)
{
    struct Case
    {
        QString engine, model;
        QString selectedEngine, selectedModel;
        bool showsModel, warns;
    };
    // An unknown stored model shows as base. Under apple, the model section stays hidden whatever
    // model is stored. Only medium and large-v3 warn; the turbo model does not.
    const Case cases[] = {
        {{}, {}, u"apple"_s, u"base"_s, false, false},
        {u"apple"_s, u"medium"_s, u"apple"_s, u"medium"_s, false, false},
        {u"whisper"_s, u"huge"_s, u"whisper"_s, u"base"_s, true, false},
        {u"whisper"_s, u"medium"_s, u"whisper"_s, u"medium"_s, true, true},
        {u"whisper"_s, u"large-v3"_s, u"whisper"_s, u"large-v3"_s, true, true},
        {u"whisper"_s, u"large-v3-v20240930_turbo"_s, u"whisper"_s, u"large-v3-v20240930_turbo"_s, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.engine + u' ' + c.model).toStdString());
        SettingsHarness h(c.engine, c.model);
        // Watches every stored-value write, to show that loading writes none.
        QSignalSpy written(h.defaults.get(), &UserDefaults::valueChanged);
        SettingsSheetModel model;
        model.setVoiceController(h.controller.get());
        model.loadStoredSettings();
        EXPECT_EQ(model.selectedEngine(), c.selectedEngine);
        EXPECT_EQ(model.selectedModel(), c.selectedModel);
        EXPECT_EQ(model.showsModelSection(), c.showsModel);
        EXPECT_EQ(model.showsLargeModelWarning(), c.warns);
        EXPECT_EQ(written.count(), 0);
        // Only the engine the controller built at construction.
        EXPECT_EQ(h.built.size(), 1);
    }
}

TEST(VoiceSettingsSections, PicksStoreAndReload)
{
    SettingsHarness h({}, u"huge"_s);
    SettingsSheetModel model;
    model.setVoiceController(h.controller.get());
    EXPECT_EQ(model.engineFooter(), u"Uses PocketSphinx speech recognition, which runs on this device. No download."_s);

    // Picking an engine stores it and rebuilds at once. The unknown stored "huge" builds as base,
    // but it stays stored.
    model.pickEngine(u"whisper"_s);
    EXPECT_EQ(h.defaults->string(VoiceSettings::engineKey), u"whisper"_s);
    EXPECT_EQ(h.built, (QStringList{u"apple/base"_s, u"whisper/base"_s}));
    EXPECT_TRUE(model.showsModelSection());
    EXPECT_FALSE(model.showsLargeModelWarning());
    EXPECT_EQ(model.engineFooter(), u"Uses an on-device Whisper model via whisper.cpp. Fully offline and better with "
                                    u"technical terms. The model downloads once on first use."_s);
    // The unknown stored model stays until a model is picked.
    EXPECT_EQ(h.defaults->string(VoiceSettings::whisperModelKey), u"huge"_s);

    // Picking a model stores it and rebuilds with that model.
    model.pickModel(u"large-v3-v20240930_turbo"_s);
    EXPECT_EQ(h.defaults->string(VoiceSettings::whisperModelKey), u"large-v3-v20240930_turbo"_s);
    EXPECT_EQ(h.built.last(), u"whisper/large-v3-v20240930_turbo"_s);
    EXPECT_EQ(model.modelFooter(), u"Near-large accuracy at roughly small-model speed. The best quality option that's "
                                   u"still practical on modern phones and desktops. The model downloads automatically "
                                   u"the first time you record with Whisper."_s);
    model.pickModel(u"medium"_s);
    EXPECT_TRUE(model.showsLargeModelWarning());
    // Going back to apple hides the model section and the warning together.
    model.pickEngine(u"apple"_s);
    EXPECT_FALSE(model.showsModelSection());
    EXPECT_FALSE(model.showsLargeModelWarning());
    EXPECT_EQ(h.defaults->string(VoiceSettings::engineKey), u"apple"_s);
}

// The sections as drawn: the model section and the warning come and go with
// the picks.
TEST(VoiceSettingsSections, DrawnSectionsFollowThePicks)
{
    SettingsHarness h;
    QQuickView view;
    // Resolves the sheet's QML imports from resources. No key store is given; only the voice
    // controller is passed in.
    view.engine()->addImportPath(u"qrc:/"_s);
    view.resize(480, 1400);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{u"keyStore"_s, QVariant::fromValue<QObject *>(nullptr)},
                               {u"voiceController"_s, QVariant::fromValue(h.controller.get())}});
    view.setSource(QUrl(u"qrc:/Ottavel/app/SettingsSheet.qml"_s));
    // Each QML load error is reported as its own failure.
    for (const QQmlError &error : view.errors())
        ADD_FAILURE() << error.toString().toStdString();
    ASSERT_TRUE(view.rootObject());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The sheet exposes its SettingsSheetModel through its "settings" property.
    auto *settings = view.rootObject()->property("settings").value<SettingsSheetModel *>();
    ASSERT_TRUE(settings);
    // True only if the named child exists and is visible.
    const auto shown = [&](const QString &name) {
        QQuickItem *item = ShownMainWindow::childOf(view.rootObject(), name);
        return item && item->isVisible();
    };
    EXPECT_TRUE(shown(u"voiceEngineSection"_s));
    EXPECT_FALSE(shown(u"whisperModelSection"_s));
    // Visibility is checked right after each pick, with no event processing in between.
    settings->pickEngine(u"whisper"_s);
    EXPECT_TRUE(shown(u"whisperModelSection"_s));
    EXPECT_FALSE(shown(u"largeModelWarning"_s));
    settings->pickModel(u"large-v3"_s);
    EXPECT_TRUE(shown(u"largeModelWarning"_s));
}
