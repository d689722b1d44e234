#pragma once

#include <QSize>

class QQuickView;
class SnippetStore;
class VoiceDictationSheetModel;
class VoiceInputController;

// The voice sheet as drawn, over the controller and snippets handed in, for
// the host "web", in a shown window of the size asked for. Fails the test
// when it does not load.
void showVoiceSheet(QQuickView &view, VoiceInputController *controller, SnippetStore *snippets,
                    QSize size = {480, 760});

// The shown sheet's model.
VoiceDictationSheetModel *voiceSheetModel(QQuickView &view);
