#pragma once

#include "terminal/TerminalCommandPaletteAction.h"
#include "terminal/TerminalCommandPaletteSelection.h"
#include "records/ActiveTerminalSession.h"
#include "stores/HostStore.h"
#include "records/TerminalSessionStatus.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHHostKeyPromptRequest.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalContainer.h"
#include "terminal/TerminalController.h"
#include "terminal/TerminalScrollbackDocument.h"
#include "terminal/TerminalAttachment.h"
#include "terminal/TerminalSnippetRunner.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>

#include <memory>
#include <optional>

class OttavThemePaletteKey;
class TerminalAttachmentUpload;
class TerminalRepeatScheduler;

// Everything the terminal screen of one open session decides: what it hands
// its terminal (the effective settings and the callbacks), the session's
// status reports, reconnecting after drops with growing waits, the close
// alert, host-key questions, the search bar, the clipboard actions and the
// scrollback export. TerminalScreen.qml and its pieces only show this state
// and forward the person's actions.
//
// The owner learns about the session through statusReported, titleReported
// and closeRequested. Runs on the main thread; waits go through a scheduler
// that tests replace with a manual clock.
class TerminalScreenModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Inputs from the screen's owner.
    Q_PROPERTY(ActiveTerminalSession session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(HostStore *hostStore READ hostStore WRITE setHostStore NOTIFY hostStoreChanged)
    // True while this session is the workspace's selected one.
    Q_PROPERTY(bool isWorkspaceActive READ isWorkspaceActive WRITE setWorkspaceActive NOTIFY workspaceActiveChanged)
    // Whether the owner can close the session (a workspace tab can; a screen
    // pushed by the host list leaves instead).
    Q_PROPERTY(bool canCloseSession READ canCloseSession WRITE setCanCloseSession NOTIFY canCloseSessionChanged)
    // The terminal's place on screen; the model renders into it.
    Q_PROPERTY(TerminalContainer *container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(TerminalController *controller READ controller CONSTANT)
    Q_PROPERTY(SnippetStore *snippetStore READ snippetStore WRITE setSnippetStore NOTIFY snippetStoreChanged)
    // Snippet runs: the picker, the value and confirmation sheets and
    // run-on-connect.
    Q_PROPERTY(TerminalSnippetRunner *snippets READ snippets CONSTANT)

    // Reports to the owner, as last sent: the status's raw value and the
    // cleaned terminal title (empty until the terminal sets one, and once it
    // clears it).
    Q_PROPERTY(QString status READ status NOTIFY statusReported)
    Q_PROPERTY(QString terminalTitle READ terminalTitle NOTIFY titleReported)

    Q_PROPERTY(QString hostName READ hostName NOTIFY sessionChanged)

    // Overlays, top to bottom.
    Q_PROPERTY(bool showsSearchBar READ showsSearchBar NOTIFY changed)
    Q_PROPERTY(bool showsConnectingOverlay READ showsConnectingOverlay NOTIFY changed)
    Q_PROPERTY(QString connectingTitle READ connectingTitle NOTIFY sessionChanged)
    Q_PROPERTY(QString connectingDetail READ connectingDetail NOTIFY changed)
    Q_PROPERTY(bool showsReconnectBanner READ showsReconnectBanner NOTIFY changed)
    // A reconnect attempt is in flight.
    Q_PROPERTY(bool isReconnectAttemptRunning READ isReconnectAttemptRunning NOTIFY changed)
    Q_PROPERTY(QString reconnectTitle READ reconnectTitle NOTIFY changed)
    Q_PROPERTY(QString reconnectDetail READ reconnectDetail NOTIFY changed)
    Q_PROPERTY(QString reconnectButtonTitle READ reconnectButtonTitle NOTIFY changed)
    // The shell runs without a terminal, which the server refused: a banner
    // says what that means until the person dismisses it.
    Q_PROPERTY(bool showsNoTerminalBanner READ showsNoTerminalBanner NOTIFY changed)
    // The session ended in a way worth reading (a shell's failure status,
    // its end right after it started, the server's hang-up): the pane keeps
    // what the shell printed, under a banner with this message, Close and
    // Reconnect.
    Q_PROPERTY(bool showsSessionEndBanner READ showsSessionEndBanner NOTIFY changed)
    Q_PROPERTY(QString sessionEndMessage READ sessionEndMessage NOTIFY changed)
    // The "Live" button: the terminal shows older output.
    Q_PROPERTY(bool isScrolledBack READ isScrolledBack NOTIFY changed)

    // Alerts.
    Q_PROPERTY(bool showCloseAlert READ showCloseAlert NOTIFY changed)
    // The close alert is up and the session's other alerts (an upload's
    // result, a link's question) are answered: its OK ends the session, so
    // it comes last.
    Q_PROPERTY(bool isCloseAlertDue READ isCloseAlertDue NOTIFY changed)
    // The reason the session ended, after its host's name ("web-01: ...").
    Q_PROPERTY(QString closeAlertMessage READ closeAlertMessage NOTIFY changed)
    /// The fingerprints within that message (a changed host key's trusted
    /// and presented ones), which the alert sets apart, each whole on a line
    /// of its own.
    Q_PROPERTY(QStringList closeAlertFingerprints READ closeAlertFingerprints NOTIFY changed)
    Q_PROPERTY(bool hasHostKeyPrompt READ hasHostKeyPrompt NOTIFY changed)
    Q_PROPERTY(QString hostKeyAlertMessage READ hostKeyAlertMessage NOTIFY changed)
    /// The fingerprint within that message, which the alert sets apart in a
    /// monospaced font on one line.
    Q_PROPERTY(QString hostKeyFingerprint READ hostKeyFingerprint NOTIFY changed)
    // A short notice of something done out of sight (the host set the
    // clipboard, the scrollback was saved); empty when none shows.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // A link tapped on a touch screen waits for Open or Cancel; its whole
    // target shows in the alert.
    Q_PROPERTY(bool hasLinkPrompt READ hasLinkPrompt NOTIFY changed)
    Q_PROPERTY(QString linkPromptTarget READ linkPromptTarget NOTIFY changed)
    Q_PROPERTY(bool hasAttachmentAlert READ hasAttachmentAlert NOTIFY changed)
    Q_PROPERTY(QString attachmentAlertTitle READ attachmentAlertTitle NOTIFY changed)
    Q_PROPERTY(QString attachmentAlertMessage READ attachmentAlertMessage NOTIFY changed)
    // The remote paths of an upload's alert, which offers "Insert Path".
    Q_PROPERTY(QStringList attachmentAlertPaths READ attachmentAlertPaths NOTIFY changed)

    // Search bar.
    Q_PROPERTY(bool isShowingTerminalSearch READ isShowingTerminalSearch NOTIFY changed)
    Q_PROPERTY(QString terminalSearchText READ terminalSearchText WRITE setTerminalSearchText NOTIFY changed)
    // Null before a search, else whether the last one found a match.
    Q_PROPERTY(QVariant terminalSearchFound READ terminalSearchFound NOTIFY changed)
    Q_PROPERTY(int terminalSearchMatchCount READ terminalSearchMatchCount NOTIFY changed)
    Q_PROPERTY(bool hasSearchQuery READ hasSearchQuery NOTIFY changed)
    Q_PROPERTY(QString searchStatusText READ searchStatusText NOTIFY changed)
    // The status line is a warning (no match).
    Q_PROPERTY(bool isSearchStatusWarning READ isSearchStatusWarning NOTIFY changed)
    Q_PROPERTY(bool isTerminalSearchFieldFocused READ isTerminalSearchFieldFocused WRITE setTerminalSearchFieldFocused
                   NOTIFY changed)

    // Scrollback export: the save dialog is up, offering this name in the
    // documents folder.
    Q_PROPERTY(bool showingScrollbackExporter READ showingScrollbackExporter NOTIFY changed)
    Q_PROPERTY(QString scrollbackExportFileName READ scrollbackExportFileName NOTIFY changed)
    Q_PROPERTY(QUrl scrollbackExportFolder READ scrollbackExportFolder CONSTANT)

    // Sheets.
    Q_PROPERTY(bool showingCommandPalette READ showingCommandPalette WRITE setShowingCommandPalette NOTIFY changed)
    Q_PROPERTY(bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY changed)
    // The file browser sheet, opened with the host's saved jump host
    // (nothing when it has none or it is gone) in the shell's last reported
    // folder (empty: the home folder), as they stood when it was opened.
    Q_PROPERTY(bool showingFiles READ showingFiles WRITE setShowingFiles NOTIFY changed)
    Q_PROPERTY(QVariant filesJumpHost READ filesJumpHost NOTIFY changed)
    Q_PROPERTY(QString filesInitialPath READ filesInitialPath NOTIFY changed)

    // Attachment uploads: the pickers, the camera sheets and the upload card.
    Q_PROPERTY(bool showingAttachmentImporter READ showingAttachmentImporter WRITE setShowingAttachmentImporter
                   NOTIFY changed)
    Q_PROPERTY(bool showingAttachmentPhotoPicker READ showingAttachmentPhotoPicker
                   WRITE setShowingAttachmentPhotoPicker NOTIFY changed)
    Q_PROPERTY(bool showingAttachmentCameraPhoto READ showingAttachmentCameraPhoto
                   WRITE setShowingAttachmentCameraPhoto NOTIFY changed)
    Q_PROPERTY(bool showingAttachmentCameraVideo READ showingAttachmentCameraVideo
                   WRITE setShowingAttachmentCameraVideo NOTIFY changed)
    Q_PROPERTY(bool isUploadingAttachment READ isUploadingAttachment NOTIFY changed)
    // The person cancelled the running upload, which is removing what it
    // wrote and closing its connection.
    Q_PROPERTY(bool isCancellingAttachmentUpload READ isCancellingAttachmentUpload NOTIFY changed)
    Q_PROPERTY(double attachmentUploadProgress READ attachmentUploadProgress NOTIFY changed)
    // The running upload's file, with how much of the batch is sent:
    // "photo.jpg · 1.2 MB of 3.4 MB · 35%"; empty before the first file
    // starts. Control and bidirectional characters are written out.
    Q_PROPERTY(QString attachmentUploadDetail READ attachmentUploadDetail NOTIFY changed)
    // The folder on the upload card's target line: the running upload's, as
    // it was when the upload started, otherwise the shell's as last
    // reported; "server home folder" for none. Control and bidirectional
    // characters are written out.
    Q_PROPERTY(QString attachmentUploadFolder READ attachmentUploadFolder NOTIFY changed)
    Q_PROPERTY(bool showingVoice READ showingVoice WRITE setShowingVoice NOTIFY changed)

public:
    // Automatic reconnect bookkeeping.
    struct ReconnectState
    {
        // A reconnect cycle runs: the banner shows.
        bool isActive = false;
        // An attempt was handed to the terminal and its outcome is awaited.
        bool isConnecting = false;
        // Attempts since the last successful connection, or since the
        // person last typed or asked for one (unattendedAttempts()).
        int attempt = 0;
        // Automatic retrying has stopped.
        bool exhaustedAuto = false;
        // The cause of the latest drop, if it had one.
        std::optional<SSHConnectionError> lastError;
        // When and how the last shell ended ("14:02:33 connection lost"),
        // for the line that marks the new shell below the old one's text.
        std::optional<QString> shellEndMark;
    };

    // The result alert of a clipboard, export or upload action.
    struct AttachmentAlert
    {
        // Fresh for every alert.
        QUuid id;
        QString title;
        QString message;
        // The remote paths of a successful upload; empty otherwise.
        QStringList paths;
    };

    // After this many attempts without a connection, retrying stops.
    static constexpr int maximumAutomaticAttempts = 6;
    // How long a close or a quit waits for a cancelled upload to remove
    // what it wrote (a slow link may still carry many writes to answer);
    // then the upload's session is cut off, and the next session to the
    // server removes what it left.
    static constexpr std::chrono::seconds uploadEndWaitLimit{10};
    static constexpr std::chrono::seconds longestReconnectWait{30};

    explicit TerminalScreenModel(QObject *parent = nullptr);
    // With the scheduler that times reconnect waits (tests: a manual clock).
    explicit TerminalScreenModel(TerminalRepeatScheduler &scheduler, QObject *parent = nullptr);
    // A question still on screen is answered "reject".
    ~TerminalScreenModel() override;

    void classBegin() override;
    void componentComplete() override;

    const ActiveTerminalSession &session() const { return m_session; }
    void setSession(const ActiveTerminalSession &session);
    HostStore *hostStore() const { return m_hostStore; }
    void setHostStore(HostStore *store);
    bool isWorkspaceActive() const { return m_isWorkspaceActive; }
    void setWorkspaceActive(bool active);
    bool canCloseSession() const { return m_canCloseSession; }
    void setCanCloseSession(bool canClose);
    TerminalContainer *container() const { return m_container; }
    void setContainer(TerminalContainer *container);
    TerminalController *controller() const { return m_controller; }
    SnippetStore *snippetStore() const { return m_snippets->store(); }
    void setSnippetStore(SnippetStore *store);
    TerminalSnippetRunner *snippets() const { return m_snippets; }

    QString status() const { return m_lastStatus ? m_lastStatus->rawValue() : QString(); }
    QString terminalTitle() const { return m_terminalTitle; }
    QString hostName() const { return m_session.host.name; }

    // What the terminal is given on every render.
    TerminalContainer::Configuration configuration();
    // The saved jump host of the session's host, if it still exists.
    std::optional<Host> resolvedJumpHost() const;

    // Connection lifecycle (the terminal's callbacks).
    void handleConnected();
    void handleClosed(const std::optional<SSHConnectionError> &error);
    void handleUnexpectedDisconnect(const std::optional<SSHConnectionError> &error);
    void handleTerminalTitle(const QString &title);
    // The shell's OSC 7 report; one that cannot be read clears the folder.
    void handleCurrentDirectory(const std::optional<QString> &report);
    void handleScrollPosition(double position);
    void presentHostKeyPrompt(const SSHHostKeyPromptContext &context, const QString &fingerprint,
                              SSHTerminalView::HostKeyReply reply);

    const ReconnectState &reconnectState() const { return m_reconnect; }
    // Reconnect attempts made since the person last typed into the session
    // or asked for a reconnect.
    int unattendedAttempts() const { return m_unattendedAttempts; }
    bool hasEstablishedConnection() const { return m_hasEstablishedConnection; }
    const std::optional<SSHConnectionError> &closeError() const { return m_closeError; }
    const std::optional<SSHHostKeyPromptRequest> &pendingHostKeyPrompt() const { return m_pendingHostKeyPrompt; }
    const std::optional<TerminalScrollbackDocument> &scrollbackExportDocument() const { return m_exportDocument; }
    // The folder the shell last reported as its working directory.
    const std::optional<QString> &currentRemoteDirectory() const { return m_currentRemoteDirectory; }

    // The screen's own actions. A running upload is cancelled first, and
    // closeRequested follows once it has ended.
    Q_INVOKABLE void closeSession();
    // Whether the app may quit now as far as this session goes: a running
    // upload is cancelled, and quitAllowed follows once it has ended.
    Q_INVOKABLE bool allowsQuit();
    // The timer, the return to the foreground and into view.
    void performReconnect();
    // The banner's Reconnect Now: performReconnect, pressed by the person.
    Q_INVOKABLE void reconnectNow();
    // The banner's Close.
    Q_INVOKABLE void closeFromBanner();
    // The no-terminal banner's OK.
    Q_INVOKABLE void dismissNoTerminalBanner();
    // A reconnect the person asks for from anywhere, at any time (also the
    // session-end banner's Reconnect).
    Q_INVOKABLE void reconnectManually();
    Q_INVOKABLE void reportCurrentStatus();
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // The app came back to the foreground.
    void applicationBecameActive();

    Q_INVOKABLE void resolveHostKeyPrompt(bool trust);
    // The alert went away without a button: the question is rejected.
    Q_INVOKABLE void hostKeyAlertDismissed();

    Q_INVOKABLE void scrollToLiveEnd();

    // A touch tap on a link of the terminal: nothing opens before the person
    // has seen the target and chosen Open.
    void presentLinkPrompt(const QUrl &url);
    // Says that the link could not be opened, naming its target.
    void showLinkOpenFailure(const QUrl &url);
    const std::optional<QUrl> &promptedLink() const { return m_promptedLink; }
    bool hasLinkPrompt() const { return m_promptedLink.has_value(); }
    QString linkPromptTarget() const;
    Q_INVOKABLE void openPromptedLink();
    // Cancel, or the alert went away by any other way.
    Q_INVOKABLE void dismissLinkPrompt();

    bool showsSearchBar() const { return m_isWorkspaceActive && m_isShowingTerminalSearch; }
    bool isShowingTerminalSearch() const { return m_isShowingTerminalSearch; }
    QString terminalSearchText() const { return m_terminalSearchText; }
    void setTerminalSearchText(const QString &text);
    QVariant terminalSearchFound() const;
    int terminalSearchMatchCount() const { return m_terminalSearchMatchCount; }
    bool hasSearchQuery() const { return !searchQuery().isEmpty(); }
    QString searchStatusText() const;
    bool isSearchStatusWarning() const;
    bool isTerminalSearchFieldFocused() const { return m_isTerminalSearchFieldFocused; }
    void setTerminalSearchFieldFocused(bool focused);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void closeSearch();
    Q_INVOKABLE void findInTerminal(bool backward);

    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void copyScrollback();
    Q_INVOKABLE void exportScrollback();
    Q_INVOKABLE void pasteText();
    // The save dialog's answers.
    Q_INVOKABLE void saveScrollbackExport(const QUrl &location);
    Q_INVOKABLE void cancelScrollbackExport();
    Q_INVOKABLE void dismissAttachmentAlert();

    bool showingCommandPalette() const { return m_showingCommandPalette; }
    void setShowingCommandPalette(bool showing);
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool showing);
    bool showingFiles() const { return m_showingFiles; }
    void setShowingFiles(bool showing);
    QVariant filesJumpHost() const;
    QString filesInitialPath() const { return m_filesInitialPath; }
    // Opens the file browser sheet.
    Q_INVOKABLE void browseFiles();
    bool showingVoice() const { return m_showingVoice; }
    void setShowingVoice(bool showing);
    // Dictated text typed into the shell for review: line breaks and tabs
    // become spaces and other control characters go, so that it never runs
    // a line by itself; nothing is sent when nothing is left.
    Q_INVOKABLE void insertText(const QString &text);
    // A snippet chosen by its spoken name, through its prompts like any other.
    Q_INVOKABLE void runVoiceSnippet(const Snippet &snippet);
    // The text insertText sends.
    static QString dictatedInput(const QString &text);
    // The command palette's choice, handed back after it has closed.
    Q_INVOKABLE void handlePaletteSelection(const TerminalCommandPaletteSelection &selection);
    // Acts at once, whatever the connection's state; tmux keys without a
    // terminal are dropped.
    void performPaletteAction(TerminalCommandPaletteAction action);

    // A host name as a piece of a file name: characters that file systems or
    // shells treat specially, control characters (line breaks, tabs, ESC,
    // DEL) and bidirectional formatting become "_", then the ends are
    // trimmed; "terminal" when nothing is left.
    static QString exportFileNameComponent(const QString &text);

    // Attachment uploads. Only one runs at a time: the menu's upload entries
    // are disabled while it does.
    bool showingAttachmentImporter() const { return m_showingAttachmentImporter; }
    void setShowingAttachmentImporter(bool showing);
    bool showingAttachmentPhotoPicker() const { return m_showingAttachmentPhotoPicker; }
    void setShowingAttachmentPhotoPicker(bool showing);
    bool showingAttachmentCameraPhoto() const { return m_showingAttachmentCameraPhoto; }
    void setShowingAttachmentCameraPhoto(bool showing);
    bool showingAttachmentCameraVideo() const { return m_showingAttachmentCameraVideo; }
    void setShowingAttachmentCameraVideo(bool showing);
    bool isUploadingAttachment() const { return m_isUploadingAttachment; }
    bool isCancellingAttachmentUpload() const;
    double attachmentUploadProgress() const { return m_attachmentUploadProgress; }
    QString attachmentUploadFolder() const;
    QString attachmentUploadDetail() const;
    QStringList attachmentAlertPaths() const { return m_attachmentAlert ? m_attachmentAlert->paths : QStringList(); }
    const std::optional<AttachmentAlert> &attachmentAlert() const { return m_attachmentAlert; }

    // What Upload Clipboard would send now.
    static QList<TerminalAttachment> collectClipboardAttachments();
    Q_INVOKABLE void uploadClipboard();
    // The file dialog's picks: local file addresses, as the dialog's list
    // reaches C++ from QML (a list of url values).
    Q_INVOKABLE void handleImportedFiles(const QVariantList &files);
    // The photo picker's pick.
    Q_INVOKABLE void handlePickedPhoto(const QUrl &file);
    // A camera sheet's photo or video.
    Q_INVOKABLE void uploadCapturedMedia(const QByteArray &data, const QString &suggestedFilename);
    // Uploads into the shell's current folder (the home folder when none
    // was reported) over a connection of its own; nothing for an empty list.
    void startAttachmentUpload(const QList<TerminalAttachment> &attachments);
    // The upload card's Cancel.
    Q_INVOKABLE void cancelAttachmentUpload();
    // Types the alert's paths, shell-quoted, without a Return.
    Q_INVOKABLE void insertAttachmentPaths();
    // A host-key question of an upload's connection, put like the
    // terminal's own.
    QFuture<HostKeyTrustDecision> requestTrust(const SSHHostKeyPromptContext &context, const QString &fingerprint);
    // The running upload's reports: `fraction` of the current file, which
    // follows `bytesBefore` of `total`.
    void updateUploadProgress(const QString &fileName, double fraction, quint64 fileSize, quint64 bytesBefore,
                              quint64 total);
    void showUploadSuccess(const QStringList &paths);
    void showUploadFailure(const QString &message);
    // The cancelled upload has ended; `paths` were written before the cancel.
    void showUploadCancelled(const QStringList &paths);

    bool showsConnectingOverlay() const;
    QString connectingTitle() const;
    QString connectingDetail() const;
    bool showsReconnectBanner() const { return m_reconnect.isActive; }
    bool isReconnectAttemptRunning() const { return m_reconnect.isConnecting; }
    QString reconnectTitle() const;
    QString reconnectDetail() const;
    QString reconnectButtonTitle() const;
    bool showsNoTerminalBanner() const { return m_showsNoTerminalBanner; }
    bool showsSessionEndBanner() const { return m_sessionEnd.has_value(); }
    QString sessionEndMessage() const { return m_sessionEnd ? m_sessionEnd->errorDescription() : QString(); }
    const std::optional<SSHConnectionError> &sessionEnd() const { return m_sessionEnd; }
    // The line written above a new shell after a lost connection; empty
    // when none is written (no loss, or a tmux session attached again).
    QString newShellNotice() const;
    bool isScrolledBack() const { return m_isScrolledBack; }
    bool showCloseAlert() const { return m_showCloseAlert; }
    bool isCloseAlertDue() const { return m_showCloseAlert && !m_attachmentAlert && !m_promptedLink; }
    QString closeAlertMessage() const;
    QStringList closeAlertFingerprints() const;
    bool hasHostKeyPrompt() const { return m_pendingHostKeyPrompt.has_value(); }
    QString hostKeyAlertMessage() const;
    QString hostKeyFingerprint() const { return m_pendingHostKeyPrompt ? m_pendingHostKeyPrompt->fingerprint : QString(); }
    QString notice() const { return m_notice; }
    // How long the notice shows.
    static constexpr std::chrono::seconds noticeDuration{4};
    bool hasAttachmentAlert() const { return m_attachmentAlert.has_value(); }
    QString attachmentAlertTitle() const { return m_attachmentAlert ? m_attachmentAlert->title : QString(); }
    QString attachmentAlertMessage() const { return m_attachmentAlert ? m_attachmentAlert->message : QString(); }
    bool showingScrollbackExporter() const { return m_showingScrollbackExporter; }
    QString scrollbackExportFileName() const;
    static QUrl scrollbackExportFolder();

Q_SIGNALS:
    void sessionChanged();
    void hostStoreChanged();
    void snippetStoreChanged();
    void workspaceActiveChanged();
    void canCloseSessionChanged();
    void containerChanged();
    // Any of the screen's state.
    void changed();
    // Reports to the owner.
    void statusReported(const QString &status);
    void titleReported(const QString &title);
    void closeRequested();
    // A quit that allowsQuit() held back may go on.
    void quitAllowed();
    // A palette row of the workspace's: the action's raw value ("showHosts",
    // "nextTab", "previousTab" or "otherPane").
    void workspaceActionRequested(const QString &action);

private:
    // Who put the host-key question: the terminal's own connection or an
    // upload's.
    enum class HostKeyAsker { Terminal, Upload };
    void askAboutHostKey(HostKeyAsker asker, const SSHHostKeyPromptContext &context, const QString &fingerprint,
                         SSHTerminalView::HostKeyReply reply);
    // Takes down the asker's question, whose connection has ended.
    void withdrawHostKeyPrompt(HostKeyAsker asker);

    void setSwitch(bool &value, bool wanted);
    // Hands the terminal the current settings and callbacks.
    void render();
    SSHTerminalView::Callbacks terminalCallbacks();
    SSHTerminalView *terminalView() const { return m_controller->view(); }

    void report(TerminalSessionStatus status);
    void presentCloseAlert(const std::optional<SSHConnectionError> &error);
    // Whether a drop of the running session is its end, shown in the pane.
    bool endsSession(const std::optional<SSHConnectionError> &error) const;
    void presentSessionEnd(const SSHConnectionError &error);
    void scheduleReconnect();
    void cancelReconnectTimer();
    // Keeps the first mark of a cycle: "connection lost", "session ended".
    void markShellEnd(const QString &how);
    // The person acted on the session: automatic reconnects start afresh.
    void renewReconnectBudget();
    void startTerminalReconnect();

    QString searchQuery() const;
    void scheduleSearchRefresh();
    void refreshSearch(const QString &query);
    void updateSearchStatus(bool found, const QString &query);
    void showAttachmentAlert(const QString &title, const QString &message, const QStringList &paths = {});
    // The running upload gave its result: the card goes, and a close or a
    // quit that waited for it goes on. Whether the result is still to show.
    bool endUpload();
    // A close or a quit waits for the cancelled upload, at most
    // uploadEndWaitLimit.
    void waitForUploadEnd();
    void showNotice(const QString &text);
    TerminalSnippetRunner::Session snippetSession();
    // Types a snippet's lines; false when no connected terminal took them.
    bool sendSnippetLines(const Snippet &snippet);
    // The accessory key of the same name, typed as one write.
    void sendPaletteKeys(TerminalCommandPaletteAction action);

    TerminalRepeatScheduler &m_scheduler;
    QPointer<TerminalController> m_controller;
    QPointer<TerminalSnippetRunner> m_snippets;
    QPointer<TerminalContainer> m_container;
    QPointer<HostStore> m_hostStore;
    // The app's palette, for hosts without a theme of their own.
    QPointer<OttavThemePaletteKey> m_paletteKey;
    ActiveTerminalSession m_session;
    bool m_isWorkspaceActive = true;
    bool m_canCloseSession = true;
    bool m_isComplete = true;

    std::optional<TerminalSessionStatus> m_lastStatus;
    QString m_terminalTitle;
    std::optional<QString> m_currentRemoteDirectory;

    std::optional<SSHConnectionError> m_closeError;
    bool m_showCloseAlert = false;
    std::optional<SSHConnectionError> m_sessionEnd;
    bool m_hasEstablishedConnection = false;
    bool m_showsNoTerminalBanner = false;
    ReconnectState m_reconnect;
    // Kept across successful reconnects until the person types or asks for
    // a reconnect: a new cycle starts with this many attempts spent, so
    // that a server that closes every idle session (dropbear's -I) is not
    // signed in to again for ever.
    int m_unattendedAttempts = 0;
    // One of those attempts failed (the server was away), so the drops
    // between them were no idle closes.
    bool m_unattendedAttemptFailed = false;
    // The wait before the next automatic attempt; at most one.
    std::unique_ptr<QObject> m_reconnectTimer;
    QString m_notice;
    std::unique_ptr<QObject> m_noticeTimer;

    std::optional<SSHHostKeyPromptRequest> m_pendingHostKeyPrompt;
    SSHTerminalView::HostKeyReply m_trustCompletion;
    HostKeyAsker m_hostKeyAsker = HostKeyAsker::Terminal;

    bool m_isScrolledBack = false;
    std::optional<QUrl> m_promptedLink;
    std::optional<AttachmentAlert> m_attachmentAlert;

    bool m_isShowingTerminalSearch = false;
    QString m_terminalSearchText;
    std::optional<bool> m_terminalSearchFound;
    int m_terminalSearchMatchCount = 0;
    // Where the match shown is among them, top first.
    std::optional<int> m_terminalSearchMatchIndex;
    bool m_isTerminalSearchFieldFocused = false;

    std::optional<TerminalScrollbackDocument> m_exportDocument;
    bool m_showingScrollbackExporter = false;

    bool m_showingCommandPalette = false;
    bool m_showingSettings = false;

    bool m_showingAttachmentImporter = false;
    bool m_showingAttachmentPhotoPicker = false;
    bool m_showingAttachmentCameraPhoto = false;
    bool m_showingAttachmentCameraVideo = false;
    bool m_isUploadingAttachment = false;
    // Where the running upload writes; none for the home folder.
    std::optional<QString> m_attachmentUploadFolder;
    double m_attachmentUploadProgress = 0;
    QString m_attachmentUploadName;
    quint64 m_attachmentUploadSent = 0;
    quint64 m_attachmentUploadTotal = 0;
    // The latest upload, kept until the next one or the end of the screen:
    // it closes its connection after its result.
    std::unique_ptr<TerminalAttachmentUpload> m_attachmentUpload;
    // A close or a quit waits for the cancelled upload to end.
    bool m_closesAfterUpload = false;
    bool m_quitsAfterUpload = false;
    std::unique_ptr<QObject> m_uploadEndWait;
    bool m_showingFiles = false;
    std::optional<Host> m_filesJumpHost;
    QString m_filesInitialPath;
    bool m_showingVoice = false;
};
