/*
 * Derives every text, flag and list the voice sheet shows from the controller's recording state,
 * model-load state and transcript, and from the snippet store, recomputing each value on every
 * read. setController and setSnippetStore forward their sources' change signals to the single
 * changed signal, so QML rereads every property. Record is a coroutine: it stops through the
 * controller, or prepares and then starts. A cancel counter and the shown flag keep a task that
 * resumes late from starting anything. Insert and snippet runs cancel the recording, emit their
 * result, then emit finished.
 */
#include "voice/VoiceDictationSheetModel.h"

#include "common/VisibleText.h"
#include "voice/SpeechEngine.h"
#include "voice/WhisperModel.h"

#include <QVariantMap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Spaces and tabs only: a transcript of line breaks counts as text.
bool isBlank(const QString &text)
{
    // An empty transcript is blank too, since all_of over no characters is true: "" and " \t" are
    // blank, "\n" is not.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

VoiceDictationSheetModel::VoiceDictationSheetModel(QObject *parent)
    : QObject(parent)
{
}

VoiceDictationSheetModel::~VoiceDictationSheetModel()
{
    // This cancels the recording and bumps the cancel count. A Record task still waiting then
    // finds the sheet gone through its QPointer.
    cancelRecording();
}

void VoiceDictationSheetModel::setController(VoiceInputController *controller)
{
    // The same controller needs no rewiring, and its error flag is kept.
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // A new controller starts with no own error, so a message it already holds stays hidden until
    // it changes.
    m_hasOwnError = false;
    if (controller) {
        // This is connected before the forwarding loop. Qt calls a signal's slots in connection
        // order, so the flag is already true when changed makes QML reread errorMessage.
        connect(controller, &VoiceInputController::errorMessageChanged, this, [this] { m_hasOwnError = true; });
        for (auto signal : {&VoiceInputController::isRecordingChanged, &VoiceInputController::isFinishingChanged,
                            &VoiceInputController::heardNothingChanged, &VoiceInputController::transcriptChanged,
                            &VoiceInputController::errorMessageChanged, &VoiceInputController::modelLoadStateChanged,
                            &VoiceInputController::settingsChanged})
            connect(controller, signal, this, &VoiceDictationSheetModel::changed);
    }
    // This is also emitted when the controller becomes null, so every derived text falls back to
    // its controller-less value.
    Q_EMIT changed();
}

void VoiceDictationSheetModel::setSnippetStore(SnippetStore *store)
{
    if (m_snippetStore == store)
        return;
    if (m_snippetStore)
        disconnect(m_snippetStore, nullptr, this, nullptr);
    m_snippetStore = store;
    if (store)
        connect(store, &SnippetStore::snippetsChanged, this, &VoiceDictationSheetModel::changed);
    Q_EMIT changed();
}

void VoiceDictationSheetModel::setHostID(const QUuid &id)
{
    if (m_hostID == id)
        return;
    m_hostID = id;
    Q_EMIT changed();
}

void VoiceDictationSheetModel::setHostName(const QString &name)
{
    if (m_hostName == name)
        return;
    m_hostName = name;
    Q_EMIT changed();
}

void VoiceDictationSheetModel::setMode(const QString &raw)
{
    applyMode(VoiceMode::fromStoredValue(raw));
}

void VoiceDictationSheetModel::appear()
{
    // Without a controller there is no stored mode, and the current mode stays.
    if (m_controller)
        applyMode(VoiceMode::fromStoredValue(m_controller->storedMode()));
}

void VoiceDictationSheetModel::applyMode(VoiceMode mode)
{
    // An unchanged mode returns before the cancel, so appear with the mode already set leaves a
    // running recording alone.
    if (m_mode == mode)
        return;
    m_mode = mode;
    // A recording made for one mode is no answer in the other.
    cancelRecording();
    if (m_controller) {
        // Stores the raw mode for the next sheet and announces it through the controller's
        // settingsChanged, which every sheet on that controller forwards to changed.
        m_controller->setStoredMode(mode.rawValue());
        Q_EMIT m_controller->settingsChanged();
    }
    Q_EMIT changed();
}

QString VoiceDictationSheetModel::transcript() const
{
    return m_controller ? m_controller->transcript() : QString();
}

bool VoiceDictationSheetModel::hasTrimmedTranscript() const
{
    return !isBlank(transcript());
}

ModelLoadState VoiceDictationSheetModel::loadState() const
{
    return m_controller ? m_controller->modelLoadState() : ModelLoadState::idle();
}

QString VoiceDictationSheetModel::title() const
{
    const QString stored = m_controller ? m_controller->storedEngine() : QString();
    // Without a controller the empty stored value maps to the platform engine, so the title reads
    // "Voice · PocketSphinx".
    return u"Voice \u00B7 "_s + SpeechEngine::fromStoredValue(stored).displayName();
}

QString VoiceDictationSheetModel::hint() const
{
    return isCommandMode() ? u"Say a snippet's name; the best match runs its exact saved commands."_s
                           : u"Speak a command; the text is inserted for you to review before running."_s;
}

bool VoiceDictationSheetModel::isRecording() const
{
    return m_controller && m_controller->isRecording();
}

bool VoiceDictationSheetModel::isFinishing() const
{
    return m_controller && m_controller->isFinishing();
}

bool VoiceDictationSheetModel::isListening() const
{
    return isRecording() && !isFinishing();
}

QString VoiceDictationSheetModel::microphoneSymbol() const
{
    // Finishing comes first, then the open microphone, else the idle mic.
    if (isFinishing())
        return u"hourglass"_s;
    return isListening() ? u"waveform"_s : u"mic.fill"_s;
}

QString VoiceDictationSheetModel::statusText() const
{
    if (isFinishing())
        return u"Finishing\u2026"_s;
    if (isListening())
        return u"Listening\u2026"_s;
    // This is reached only when not recording, so the heard-nothing note shows only between
    // recordings.
    if (m_controller && m_controller->heardNothing())
        return u"Nothing was heard"_s;
    return u"Tap Record to speak"_s;
}

bool VoiceDictationSheetModel::showsPlaceholder() const
{
    // Any character, a lone space included, hides the placeholder, unlike the blank test that
    // hasTrimmedTranscript uses.
    return transcript().isEmpty();
}

QString VoiceDictationSheetModel::transcriptText() const
{
    if (!showsPlaceholder())
        return transcript();
    if (isCommandMode())
        return u"Say the name of a global or "_s + VisibleText::isolated(m_hostName)
            + u" snippet, e.g. \u201Cdeploy printer\u201D."_s;
    return u"Your dictated command will appear here."_s;
}

QString VoiceDictationSheetModel::modelStatus() const
{
    // Idle and Ready both fall to "none": there is no model banner.
    switch (loadState().phase()) {
    case ModelLoadState::Phase::Downloading:
        return u"download"_s;
    case ModelLoadState::Phase::Preparing:
        return u"preparing"_s;
    case ModelLoadState::Phase::Failed:
        return u"failed"_s;
    default:
        return u"none"_s;
    }
}

bool VoiceDictationSheetModel::hasDownloadFraction() const
{
    return loadState().hasFraction();
}

double VoiceDictationSheetModel::downloadFraction() const
{
    return loadState().fractionOrZero();
}

QString VoiceDictationSheetModel::downloadLabel() const
{
    const QString stored = m_controller ? m_controller->storedWhisperModel() : QString();
    // An empty or unrecognised stored model labels the download with WhisperModel::base.
    const WhisperModel model = WhisperModel::fromRawValue(stored).value_or(WhisperModel::base);
    return u"Downloading "_s + model.displayName() + u"\u2026"_s;
}

QString VoiceDictationSheetModel::downloadPercentText() const
{
    return percentText(downloadFraction());
}

QString VoiceDictationSheetModel::percentText(double value)
{
    // Truncates toward zero: 0.567 gives 56.7 and then "56%", 0.999 gives "99%", and 1.02 gives
    // "102%".
    return QString::number(static_cast<qint64>(std::trunc(value * 100))) + u'%';
}

QString VoiceDictationSheetModel::modelFailureMessage() const
{
    return loadState().failureMessage();
}

QString VoiceDictationSheetModel::modelFailureHint()
{
    return u"PocketSphinx needs no download: choose it under Settings \u203A Voice Input Engine."_s;
}

QString VoiceDictationSheetModel::errorMessage() const
{
    // Empty without a controller, before this controller's message has changed, or while the model
    // has failed.
    if (!m_controller || !m_hasOwnError || loadState().phase() == ModelLoadState::Phase::Failed)
        return QString();
    return m_controller->errorMessage();
}

void VoiceDictationSheetModel::retryModel()
{
    if (m_controller)
        m_controller->retryModelLoad();
}

bool VoiceDictationSheetModel::isBusy() const
{
    const ModelLoadState::Phase phase = loadState().phase();
    return phase == ModelLoadState::Phase::Downloading || phase == ModelLoadState::Phase::Preparing;
}

bool VoiceDictationSheetModel::isRecordEnabled() const
{
    // A running recording keeps the button enabled so that Stop can be tapped.
    return !isBusy() && !isFinishing();
}

QString VoiceDictationSheetModel::recordTitle() const
{
    if (isBusy())
        return u"Preparing model\u2026"_s;
    if (isFinishing())
        return u"Finishing\u2026"_s;
    return isRecording() ? u"Stop"_s : u"Record"_s;
}

QString VoiceDictationSheetModel::recordSymbol() const
{
    if (isFinishing())
        return u"hourglass"_s;
    return isRecording() ? u"stop.circle.fill"_s : u"mic.circle.fill"_s;
}

QList<Snippet> VoiceDictationSheetModel::visibleSnippets() const
{
    if (!m_snippetStore)
        return {};
    // A null host id becomes nullopt, so Snippet::visible receives no host.
    const std::optional<QUuid> host = m_hostID.isNull() ? std::nullopt : std::optional(m_hostID);
    return Snippet::visible(m_snippetStore->snippets(), host);
}

QList<SnippetMatcher::Match> VoiceDictationSheetModel::commandMatches() const
{
    // Recomputed on each call from the live transcript and store, passing matchThreshold (0.34) to
    // SnippetMatcher.
    return SnippetMatcher::matches(transcript(), visibleSnippets(), matchThreshold);
}

QString VoiceDictationSheetModel::commandSection() const
{
    // Dictate mode, or a blank transcript such as "  ", shows no command section.
    if (!isCommandMode() || !hasTrimmedTranscript())
        return u"none"_s;
    // This is checked before matching: with no visible snippets, "noSnippets" is shown instead of
    // "noMatch".
    if (visibleSnippets().isEmpty())
        return u"noSnippets"_s;
    return commandMatches().isEmpty() ? u"noMatch"_s : u"matches"_s;
}

QString VoiceDictationSheetModel::commandMessage() const
{
    const QString section = commandSection();
    if (section == u"noSnippets")
        return u"No snippets are available for "_s + m_hostName + u". Add a global snippet or one scoped to this host."_s;
    if (section == u"noMatch")
        return u"No matching snippet for "_s + m_hostName + u". Try again, or add one in Snippets."_s;
    return {};
}

QString VoiceDictationSheetModel::commandMessageSymbol() const
{
    const QString section = commandSection();
    if (section == u"noSnippets")
        return u"server.rack"_s;
    return section == u"noMatch" ? u"questionmark.circle"_s : QString();
}

QVariantList VoiceDictationSheetModel::matchRows() const
{
    // Rows exist only in the matches section, which already requires command mode and a non-blank
    // transcript.
    if (commandSection() != u"matches")
        return {};
    QVariantList rows;
    // At most shownMatchLimit (3) rows, in the order SnippetMatcher returns.
    for (const SnippetMatcher::Match &match : commandMatches().mid(0, shownMatchLimit)) {
        // A snippet's command lines are put on one line, joined by " ; ".
        const QString commands = Snippet::commandLines(match.snippet.commandText).join(u" ; "_s);
        // isTop is true only for the first row, because rows is still empty while that row is
        // built. A snippet that needs confirmation gets its commands prefixed with a note.
        rows.append(QVariantMap{
            {u"idText"_s, match.snippet.idText()},
            {u"symbol"_s, match.snippet.symbol},
            {u"name"_s, match.snippet.name},
            {u"detail"_s, match.snippet.requiresConfirmation ? u"Requires confirmation \u00B7 "_s + commands : commands},
            {u"percentText"_s, percentText(match.score)},
            {u"isTop"_s, rows.isEmpty()},
        });
    }
    return rows;
}

QString VoiceDictationSheetModel::actionTitle() const
{
    if (!isCommandMode())
        return u"Insert into Terminal"_s;
    const QList<SnippetMatcher::Match> matches = commandMatches();
    // With no match the title is generic, and isActionEnabled keeps the button off.
    if (matches.isEmpty())
        return u"Run Snippet"_s;
    const Snippet &top = matches.first().snippet;
    return (top.requiresConfirmation ? u"Confirm & Run "_s : u"Run "_s) + VisibleText::quoted(top.name);
}

QString VoiceDictationSheetModel::actionSymbol() const
{
    return isCommandMode() ? u"play.circle.fill"_s : u"text.insert"_s;
}

bool VoiceDictationSheetModel::isActionEnabled() const
{
    // In command mode the matches alone decide, even while still recording.
    if (isCommandMode())
        return !commandMatches().isEmpty();
    // Until the recording has ended, the engine may still replace what it
    // heard so far (at Stop, with its text over all of it): only the text
    // that will stay, once shown, is inserted.
    return !isRecording() && hasTrimmedTranscript();
}

void VoiceDictationSheetModel::toggleRecording()
{
    record();
}

QCoro::Task<> VoiceDictationSheetModel::record()
{
    // Does nothing when there is no controller, when the sheet has closed (finish cleared
    // m_isShown), or when Record is disabled because the model is busy or a recording is
    // finishing.
    if (!m_controller || !m_isShown || !isRecordEnabled())
        co_return;
    // These QPointers let the check after each await see whether this sheet or the controller was
    // destroyed in the meantime.
    const QPointer self(this);
    const QPointer<VoiceInputController> controller = m_controller;
    // While recording, this is Stop: the task awaits the controller's stop and ends.
    if (controller->isRecording()) {
        // The controller puts the final text into the transcript itself.
        QCoro::Task<QString> stopping = controller->stop();
        co_await std::move(stopping);
        co_return;
    }
    // A snapshot of the cancel count. Any cancelRecording during prepare, from a dismiss, an
    // insert, a run or a mode change, makes the count differ.
    const quint64 cancels = m_cancels;
    QCoro::Task<> preparing = controller->prepareTranscriber();
    co_await std::move(preparing);
    // The sheet may have closed, or its mode changed, while the model loaded.
    if (!self || !controller || !m_isShown || m_cancels != cancels)
        co_return;
    // Reached only when nothing closed or cancelled the sheet while the model got ready.
    QCoro::Task<> starting = controller->start();
    co_await std::move(starting);
}

void VoiceDictationSheetModel::performAction()
{
    // Enablement is re-checked, so a tap that arrives while the action is disabled does nothing.
    if (!isActionEnabled())
        return;
    if (!isCommandMode()) {
        insertTranscript();
        return;
    }
    // Matches are recomputed here, so the snippet run is the transcript's current best.
    const QList<SnippetMatcher::Match> matches = commandMatches();
    if (!matches.isEmpty())
        runMatch(matches.first());
}

void VoiceDictationSheetModel::runRow(const QString &idText)
{
    // Only the shown rows are searched; an id not among them runs nothing.
    for (const SnippetMatcher::Match &match : commandMatches().mid(0, shownMatchLimit)) {
        if (match.snippet.idText() == idText) {
            runMatch(match);
            return;
        }
    }
}

void VoiceDictationSheetModel::insertTranscript()
{
    // The text is read before the cancel, so the insert carries what the sheet showed, whatever
    // the cancel does to the controller's transcript.
    const QString text = transcript();
    cancelRecording();
    Q_EMIT insert(text);
    finish();
}

void VoiceDictationSheetModel::runMatch(const SnippetMatcher::Match &match)
{
    // The recording is cancelled first, then the snippet goes out, then the sheet closes.
    cancelRecording();
    Q_EMIT runSnippet(match.snippet);
    finish();
}

void VoiceDictationSheetModel::dismiss()
{
    cancelRecording();
    finish();
}

void VoiceDictationSheetModel::finish()
{
    // Clearing this blocks later Record taps, and stops a Record task that resumes after prepare
    // from starting.
    m_isShown = false;
    Q_EMIT finished();
}

void VoiceDictationSheetModel::cancelRecording()
{
    // Counted even without a controller, so a pending Record task still sees the cancel.
    ++m_cancels;
    if (m_controller)
        m_controller->cancel();
}
