#pragma once

#include "media/CapturedMedia.h"

#include <QByteArray>
#include <QCamera>
#include <QDateTime>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaRecorder>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>


// Takes one photo or records one video with the camera and hands it back as
// data with a time-stamped name ("photo_<stamp>.jpg", "video_<stamp>.<ext>"). Exactly
// one of captured or cancelled is emitted per session; every failure (no
// image, an unreadable recording, a camera error) ends as a cancel without a
// message. The camera is looked for when the sheet starts, on the
// media-device thread (MediaDeviceList); without one, or without an answer,
// nothing starts: the view says why and offers only Cancel.
// CameraCaptureSheetView.qml shows the preview and controls.
class CameraCaptureSheet : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    // A camera was found and the sheet uses it.
    Q_PROPERTY(bool cameraAvailable READ isCameraAvailable NOTIFY cameraAvailableChanged)
    // Why there is no picture: "No camera", or why no camera could be
    // looked for; empty while looking and once a camera was found.
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY cameraAvailableChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    // The VideoOutput item that shows the camera's picture.
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    enum class Mode { Photo, Video };
    Q_ENUM(Mode)

    // Photos are always re-encoded as JPEG at this quality (0 to 100).
    static constexpr int jpegQuality = 90;

    explicit CameraCaptureSheet(QObject *parent = nullptr);
    ~CameraCaptureSheet() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isCameraAvailable() const { return !m_camera.isNull(); }
    QString unavailableReason() const { return m_unavailableReason; }
    bool isRecording() const;
    QObject *videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject *output);

    // The captured media for an image or a recorded file; none when the
    // image is empty, cannot be encoded, or the file cannot be read.
    static std::optional<CapturedMedia> photoMedia(const QImage &image, const QDateTime &when = QDateTime::currentDateTime());
    static std::optional<CapturedMedia> videoMedia(const QString &path, const QDateTime &when = QDateTime::currentDateTime());

    // Looks for the camera and starts it, when there is one.
    Q_INVOKABLE void start();
    // Photo mode: takes the picture. Video mode: starts or stops recording.
    Q_INVOKABLE void shutter();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void modeChanged();
    void cameraAvailableChanged();
    void recordingChanged();
    void videoOutputChanged();
    void captured(const CapturedMedia &media);
    // For QML, alongside captured.
    void capturedData(const QByteArray &data, const QString &suggestedFilename);
    void cancelled();

private:
    void startCamera(const QCameraDevice &device);
    void setUnavailableReason(const QString &reason);
    void finish(const std::optional<CapturedMedia> &media);
    void stopCamera();

    Mode m_mode = Mode::Photo;
    QString m_unavailableReason;
    // Which start is the latest; the camera lists of earlier ones are dropped.
    quint64 m_starts = 0;
    QPointer<QObject> m_videoOutput;
    // Children of the sheet, released with deleteLater: they are let go from
    // inside their own signals.
    QPointer<QMediaCaptureSession> m_session;
    QPointer<QCamera> m_camera;
    QPointer<QImageCapture> m_imageCapture;
    QPointer<QMediaRecorder> m_recorder;
    std::unique_ptr<QTemporaryDir> m_recordingFolder;
    bool m_finished = false;
};
