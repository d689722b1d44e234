#pragma once

#include "voice/SpeechEngine.h"
#include "voice/WhisperModel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class UserDefaults;
class VoiceInputController;

// "Settings": the app's theme, the global terminal defaults and the voice
// engine with its Whisper model, each written
// to the shared settings the moment the person changes it (there is no
// Save). Only the person's changes write: reading the stored values into the
// controls, here or in loadStoredSettings(), writes nothing. The theme and
// the accessory-key count follow the stored settings live; the renderer,
// scrollback and font size are read again whenever the form comes on
// screen. Main thread.
class SettingsSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The stored theme id, "system" when unset; may name no theme.
    Q_PROPERTY(QString selectedThemeID READ selectedThemeID NOTIFY themeChanged)
    /// The theme picker's rows: {value, title}, in theme order.
    Q_PROPERTY(QVariantList themeOptions READ themeOptions CONSTANT)
    /// The stored id names a theme, whose preview is shown.
    Q_PROPERTY(bool hasThemePreview READ hasThemePreview NOTIFY themeChanged)
    /// The preview: the first eight terminal colours of the theme as drawn
    /// now, whether it is dark, and its secondary text colour.
    Q_PROPERTY(QList<QColor> previewColors READ previewColors NOTIFY themeChanged)
    Q_PROPERTY(bool previewIsDark READ previewIsDark NOTIFY themeChanged)
    Q_PROPERTY(QColor previewSecondaryText READ previewSecondaryText NOTIFY themeChanged)

    Q_PROPERTY(bool useMetalRenderer READ useMetalRenderer NOTIFY terminalChanged)
    Q_PROPERTY(int scrollbackLines READ scrollbackLines NOTIFY terminalChanged)
    /// The scrollback picker's rows: {value, title}, the numbers written in
    /// the locale's format.
    Q_PROPERTY(QVariantList scrollbackOptions READ scrollbackOptions CONSTANT)
    /// Points, 10 to 24.
    Q_PROPERTY(double fontSize READ fontSize NOTIFY terminalChanged)
    /// "12 pt".
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY terminalChanged)
    /// False within 0.01 of the default size.
    Q_PROPERTY(bool canResetFontSize READ canResetFontSize NOTIFY terminalChanged)
    /// How many keys the stored global accessory-key list yields.
    Q_PROPERTY(int accessoryKeyCount READ accessoryKeyCount NOTIFY accessoryKeysChanged)

    /// The app's voice controller, which stores the engine and model and is
    /// told of each pick; without one the voice sections are not shown.
    Q_PROPERTY(VoiceInputController *voiceController READ voiceController WRITE setVoiceController NOTIFY voiceChanged)
    /// "apple" or "whisper".
    Q_PROPERTY(QString selectedEngine READ selectedEngine NOTIFY voiceChanged)
    /// A model's raw id.
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY voiceChanged)
    /// The engine and model pickers' rows: {value, title}, in case order.
    Q_PROPERTY(QVariantList engineOptions READ engineOptions CONSTANT)
    Q_PROPERTY(QVariantList modelOptions READ modelOptions CONSTANT)
    Q_PROPERTY(QString engineFooter READ engineFooter NOTIFY voiceChanged)
    Q_PROPERTY(bool showsModelSection READ showsModelSection NOTIFY voiceChanged)
    /// The selected model's note and the download sentence.
    Q_PROPERTY(QString modelFooter READ modelFooter NOTIFY voiceChanged)
    /// Medium and Large v3 under the Whisper engine.
    Q_PROPERTY(bool showsLargeModelWarning READ showsLargeModelWarning NOTIFY voiceChanged)

public:
    // Reads the stored values once; follows the theme and key list.
    explicit SettingsSheetModel(QObject *parent = nullptr);

    QString selectedThemeID() const;
    QVariantList themeOptions() const;
    bool hasThemePreview() const;
    QList<QColor> previewColors() const;
    bool previewIsDark() const;
    QColor previewSecondaryText() const;

    bool useMetalRenderer() const { return m_useMetalRenderer; }
    int scrollbackLines() const { return m_scrollbackLines; }
    QVariantList scrollbackOptions() const;
    double fontSize() const { return m_fontSize; }
    QString fontSizeText() const;
    bool canResetFontSize() const;
    int accessoryKeyCount() const;

    VoiceInputController *voiceController() const { return m_voiceController; }
    void setVoiceController(VoiceInputController *controller);
    QString selectedEngine() const;
    QString selectedModel() const;
    QVariantList engineOptions() const;
    QVariantList modelOptions() const;
    QString engineFooter() const;
    bool showsModelSection() const;
    QString modelFooter() const;
    bool showsLargeModelWarning() const;
    // What the model picker says of a model.
    static QString whisperModelNote(WhisperModel model);

    // Re-reads the renderer, scrollback, font size and the voice choices.
    Q_INVOKABLE void loadStoredSettings();

    // The person's changes, each written at once.
    Q_INVOKABLE void selectTheme(const QString &themeID);
    Q_INVOKABLE void setRendererEnabled(bool enabled);
    // An unknown length is stored, and shown, as the default.
    Q_INVOKABLE void pickScrollbackLines(int lines);
    // The stepper's new value, limited to 10...24.
    Q_INVOKABLE void stepFontSize(double points);
    Q_INVOKABLE void resetFontSize();
    // Stores the engine ("apple" or "whisper"), then rebuilds the transcriber.
    Q_INVOKABLE void pickEngine(const QString &engine);
    // Stores the model's raw id; the controller reloads under Whisper.
    Q_INVOKABLE void pickModel(const QString &model);

Q_SIGNALS:
    void themeChanged();
    void terminalChanged();
    void accessoryKeysChanged();
    void voiceChanged();

private:
    void loadVoiceChoices();

    QPointer<UserDefaults> m_defaults;
    bool m_useMetalRenderer = false;
    int m_scrollbackLines = 0;
    double m_fontSize = 0;
    QPointer<VoiceInputController> m_voiceController;
    SpeechEngine m_engine = SpeechEngine::apple;
    WhisperModel m_model = WhisperModel::base;
};
