/*
 * Loads the voice dictation sheet's QML into a caller's view, bound to the given controller and
 * snippet store and a fixed test host, then shows it and waits until it is exposed.
 * voiceSheetModel reads the sheet's model back from the loaded root, so showVoiceSheet must
 * succeed on that view first.
 */
#include "voice/VoiceSheetView.h"

#include "snippets/SnippetStore.h"
#include "voice/VoiceDictationSheetModel.h"
#include "voice/VoiceInputController.h"

#include "support/HostFixtures.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

void showVoiceSheet(QQuickView &view, VoiceInputController *controller, SnippetStore *snippets, QSize size)
{
    view.engine()->addImportPath(u"qrc:/"_s);
    view.resize(size);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties must be set before setSource, so the root object is created with them
    // already in place.
    view.setInitialProperties({{u"controller"_s, QVariant::fromValue(controller)},
                               {u"snippetStore"_s, QVariant::fromValue(snippets)},
                               {u"hostID"_s, QVariant::fromValue(testHostId(1))},
                               {u"hostName"_s, u"web"_s}});
    view.setSource(QUrl(u"qrc:/Ottavel/voice/VoiceDictationSheet.qml"_s));
    // Each QML error is a non-fatal failure, so every error is reported before the root check
    // below stops the helper.
    for (const QQmlError &error : view.errors())
        ADD_FAILURE() << error.toString().toStdString();
    // An ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(view.rootObject());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

VoiceDictationSheetModel *voiceSheetModel(QQuickView &view)
{
    return view.rootObject()->property("sheetModel").value<VoiceDictationSheetModel *>();
}
