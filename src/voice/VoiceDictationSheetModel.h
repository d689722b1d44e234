#pragma once

#include "snippets/SnippetMatcher.h"
#include "snippets/SnippetStore.h"
#include "voice/VoiceInputController.h"
#include "voice/VoiceMode.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// The voice sheet of one terminal session: every text it shows and the
// snippets its transcript names, derived from the voice controller and the
// snippet store whenever either changes. The sheet's one state is the mode;
// a change of it (the picker, or the stored mode read when the sheet
// appears) cancels the recording and is stored for the next sheet.
//
// The sheet's results go out as signals just before `finished`: `insert`
// with the transcript unchanged, `runSnippet` with the chosen snippet.
// Insert waits for the recording's end, when the engine's final text has
// replaced the interim one on screen, so that what is inserted is what the
// sheet shows and will keep showing. The
// recording is cancelled whenever the sheet goes away (this model dies with
// it), and a Record task that resumes after that starts nothing. Main thread.
class VoiceDictationSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(VoiceInputController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(SnippetStore *snippetStore READ snippetStore WRITE setSnippetStore NOTIFY changed)
    /// The session's host; a null id leaves only the global snippets.
    Q_PROPERTY(QUuid hostID READ hostID WRITE setHostID NOTIFY changed)
    Q_PROPERTY(QString hostName READ hostName WRITE setHostName NOTIFY changed)
    /// "dictate" or "command".
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool isCommandMode READ isCommandMode NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    /// From Record until the final text is shown (finishing included).
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
    /// The microphone is open: the indicator shows it.
    Q_PROPERTY(bool isListening READ isListening NOTIFY changed)
    Q_PROPERTY(QString microphoneSymbol READ microphoneSymbol NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    /// The transcript, or the mode's placeholder when it has no characters.
    Q_PROPERTY(QString transcriptText READ transcriptText NOTIFY changed)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY changed)

    /// "none", "download", "preparing" or "failed".
    Q_PROPERTY(QString modelStatus READ modelStatus NOTIFY changed)
    /// A download with a known fraction shows a bar and a percentage.
    Q_PROPERTY(bool hasDownloadFraction READ hasDownloadFraction NOTIFY changed)
    /// Not clamped: an engine's 1.02 shows as 102%.
    Q_PROPERTY(double downloadFraction READ downloadFraction NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(QString downloadPercentText READ downloadPercentText NOTIFY changed)
    Q_PROPERTY(QString modelFailureMessage READ modelFailureMessage NOTIFY changed)
    /// Under a failed model: the engine that needs no model.
    Q_PROPERTY(QString modelFailureHint READ modelFailureHint CONSTANT)
    /// Empty while the model has failed: a Record tap that fails on it says
    /// nothing the failure above does not. Empty too until the controller's
    /// message changes while this sheet shows: the failure of an earlier
    /// sheet's recording is not this one's.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)

    /// Downloading or preparing the model: Record waits.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    /// Record or Stop can be tapped: not while the model gets ready, nor
    /// while a stopped recording finishes.
    Q_PROPERTY(bool isRecordEnabled READ isRecordEnabled NOTIFY changed)
    Q_PROPERTY(QString recordTitle READ recordTitle NOTIFY changed)
    Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY changed)

    /// In command mode: "none", "noSnippets", "noMatch" or "matches".
    Q_PROPERTY(QString commandSection READ commandSection NOTIFY changed)
    Q_PROPERTY(QString commandMessage READ commandMessage NOTIFY changed)
    Q_PROPERTY(QString commandMessageSymbol READ commandMessageSymbol NOTIFY changed)
    /// The first three matches as {idText, symbol, name, detail, percentText,
    /// isTop}, best first.
    Q_PROPERTY(QVariantList matchRows READ matchRows NOTIFY changed)

    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(QString actionSymbol READ actionSymbol NOTIFY changed)
    Q_PROPERTY(bool isActionEnabled READ isActionEnabled NOTIFY changed)

public:
    static constexpr double matchThreshold = 0.34;
    static constexpr int shownMatchLimit = 3;

    explicit VoiceDictationSheetModel(QObject *parent = nullptr);
    // The sheet went away, however it closed.
    ~VoiceDictationSheetModel() override;

    VoiceInputController *controller() const { return m_controller; }
    void setController(VoiceInputController *controller);
    SnippetStore *snippetStore() const { return m_snippetStore; }
    void setSnippetStore(SnippetStore *store);
    QUuid hostID() const { return m_hostID; }
    void setHostID(const QUuid &id);
    QString hostName() const { return m_hostName; }
    void setHostName(const QString &name);
    QString mode() const { return m_mode.rawValue(); }
    void setMode(const QString &raw);
    bool isCommandMode() const { return m_mode == VoiceMode::command; }

    QString title() const;
    QString hint() const;
    bool isRecording() const;
    bool isListening() const;
    QString microphoneSymbol() const;
    QString statusText() const;
    QString transcriptText() const;
    bool showsPlaceholder() const;
    QString modelStatus() const;
    bool hasDownloadFraction() const;
    double downloadFraction() const;
    QString downloadLabel() const;
    QString downloadPercentText() const;
    QString modelFailureMessage() const;
    static QString modelFailureHint();
    QString errorMessage() const;
    bool isBusy() const;
    bool isRecordEnabled() const;
    QString recordTitle() const;
    QString recordSymbol() const;
    QString commandSection() const;
    QString commandMessage() const;
    QString commandMessageSymbol() const;
    QVariantList matchRows() const;
    QString actionTitle() const;
    QString actionSymbol() const;
    bool isActionEnabled() const;

    // The matches of the transcript among the snippets visible on the host.
    QList<SnippetMatcher::Match> commandMatches() const;
    // N%, with N the value times 100 cut to a whole number.
    static QString percentText(double value);

    // The sheet is on screen: the mode becomes the stored one.
    Q_INVOKABLE void appear();
    // Record or Stop. Returns at once; the task reads isRecording when it runs.
    Q_INVOKABLE void toggleRecording();
    // Retry under a failed model.
    Q_INVOKABLE void retryModel();
    // The bottom button: Insert in dictate mode, the top match in command mode.
    Q_INVOKABLE void performAction();
    // A row's own Run button.
    Q_INVOKABLE void runRow(const QString &idText);
    // Cancel in the toolbar, Escape, a click beside the sheet.
    Q_INVOKABLE void dismiss();

    QCoro::Task<> record();

Q_SIGNALS:
    void changed();
    void insert(const QString &text);
    void runSnippet(const Snippet &snippet);
    // The sheet closes now.
    void finished();

private:
    void applyMode(VoiceMode mode);
    void insertTranscript();
    void runMatch(const SnippetMatcher::Match &match);
    void finish();
    void cancelRecording();
    QString transcript() const;
    bool hasTrimmedTranscript() const;
    bool isFinishing() const;
    ModelLoadState loadState() const;
    // Global snippets, and those of the host when there is one.
    QList<Snippet> visibleSnippets() const;

    QPointer<VoiceInputController> m_controller;
    QPointer<SnippetStore> m_snippetStore;
    QUuid m_hostID;
    QString m_hostName;
    VoiceMode m_mode = VoiceMode::dictate;
    bool m_isShown = true;
    // The controller's message changed since this sheet took the controller.
    bool m_hasOwnError = false;
    // Counts the cancels this sheet made, so a Record task learns of one.
    quint64 m_cancels = 0;
};
