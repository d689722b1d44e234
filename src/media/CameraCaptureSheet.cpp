/*
 * Runs one camera session for a QML sheet. start() asks for the device list asynchronously.
 * startCamera() then builds a session, a camera, and either an image capture or a recorder, all as
 * children of the sheet. shutter() triggers the capture. Every outcome (picture, finished
 * recording, error or cancel) goes through finish(), which tears the session down with
 * stopCamera() and emits its result. m_finished makes the first ending the only one. m_starts
 * discards device lists that belong to superseded starts.
 */
#include "media/CameraCaptureSheet.h"

#include "media/TimestampedFileName.h"
#include "platform/AudioCaptureError.h"
#include "platform/ContextContinuation.h"
#include "platform/MediaDeviceList.h"

#include <QBuffer>
#include <QCameraDevice>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>

using namespace Qt::StringLiterals;

CameraCaptureSheet::CameraCaptureSheet(QObject *parent)
    : QObject(parent)
{
}

CameraCaptureSheet::~CameraCaptureSheet() = default;

void CameraCaptureSheet::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

bool CameraCaptureSheet::isRecording() const
{
    return m_recorder && m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

void CameraCaptureSheet::setVideoOutput(QObject *output)
{
    if (output == m_videoOutput)
        return;
    m_videoOutput = output;
    if (m_session)
        m_session->setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

std::optional<CapturedMedia> CameraCaptureSheet::photoMedia(const QImage &image, const QDateTime &when)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into an in-memory buffer, so no file is written. A failed encode yields no media,
    // which the sheet turns into a cancel.
    if (!image.save(&buffer, "JPEG", jpegQuality))
        return std::nullopt;
    return CapturedMedia{jpeg, timestampedFileName(u"photo"_s, u"jpg"_s, when)};
}

std::optional<CapturedMedia> CameraCaptureSheet::videoMedia(const QString &path, const QDateTime &when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString suffix = QFileInfo(path).suffix();
    // The suffix comes from the recorder's actual file. For example, ".../recording.mp4" gives
    // "video_<stamp>.mp4"; a file without a suffix is named with "mov".
    return CapturedMedia{file.readAll(), timestampedFileName(u"video"_s, suffix.isEmpty() ? u"mov"_s : suffix, when)};
}

void CameraCaptureSheet::start()
{
    // Any earlier session is released before a new lookup. Clearing m_finished lets the new
    // session end once more.
    stopCamera();
    m_finished = false;
    setUnavailableReason(QString());
    // Each start numbers itself. A list that arrives after a later start() or after finish() is
    // ignored, so it cannot open a second camera or reopen a finished sheet.
    const quint64 start = ++m_starts;
    const QFuture<QList<QCameraDevice>> lookup = MediaDeviceList::videoInputs();
    continueInContext(lookup, this, [this, start](const QFuture<QList<QCameraDevice>> &cameras) {
        if (start != m_starts || m_finished)
            return;
        // result() rethrows a failure stored in the future. Only AudioCaptureError is caught, and
        // its description becomes the reason the view shows.
        try {
            if (cameras.result().isEmpty())
                setUnavailableReason(tr("No camera"));
            else
                startCamera(cameras.result().constFirst());
        } catch (const AudioCaptureError &error) {
            setUnavailableReason(error.errorDescription());
        }
    });
}

void CameraCaptureSheet::setUnavailableReason(const QString &reason)
{
    if (m_unavailableReason == reason)
        return;
    m_unavailableReason = reason;
    Q_EMIT cameraAvailableChanged();
}

void CameraCaptureSheet::startCamera(const QCameraDevice &device)
{
    // Built fresh for every session; stopCamera has already released the previous objects. The
    // output is attached here as well, in case the view set it before any camera existed.
    m_session = new QMediaCaptureSession(this);
    m_camera = new QCamera(device, this);
    m_session->setCamera(m_camera);
    m_session->setVideoOutput(m_videoOutput);
    // Any camera error ends the session as a cancel.
    connect(m_camera, &QCamera::errorOccurred, this, [this] { finish(std::nullopt); });
    if (m_mode == Mode::Photo) {
        m_imageCapture = new QImageCapture(this);
        m_session->setImageCapture(m_imageCapture);
        connect(m_imageCapture, &QImageCapture::imageCaptured, this,
                [this](int, const QImage &image) { finish(photoMedia(image)); });
        connect(m_imageCapture, &QImageCapture::errorOccurred, this, [this] { finish(std::nullopt); });
    } else {
        m_recorder = new QMediaRecorder(this);
        m_recorder->setQuality(QMediaRecorder::HighQuality);
        m_session->setRecorder(m_recorder);
        QMediaRecorder *recorder = m_recorder;
        // Captures the recorder that emitted, because stopCamera clears m_recorder while this
        // recorder may still report its state.
        connect(recorder, &QMediaRecorder::recorderStateChanged, this, [this, recorder](QMediaRecorder::RecorderState state) {
            Q_EMIT recordingChanged();
            // A stop after recording delivers the file. Once m_finished is set by a cancel or an
            // error, a stop only updates the recording property.
            if (state == QMediaRecorder::StoppedState && !m_finished)
                finish(videoMedia(recorder->actualLocation().toLocalFile()));
        });
        connect(recorder, &QMediaRecorder::errorOccurred, this, [this] { finish(std::nullopt); });
    }
    m_camera->start();
    // cameraAvailable now reads true because m_camera is set.
    Q_EMIT cameraAvailableChanged();
}

void CameraCaptureSheet::shutter()
{
    if (m_finished)
        return;
    // Photo mode creates only the image capture and video mode only the recorder. With neither,
    // before a camera has started, the shutter does nothing.
    if (m_imageCapture) {
        m_imageCapture->capture();
    } else if (m_recorder) {
        if (isRecording()) {
            m_recorder->stop();
            return;
        }
        // The recording lives in a folder of its own that goes with the
        // session, once its bytes have been read.
        m_recordingFolder = std::make_unique<QTemporaryDir>();
        m_recorder->setOutputLocation(QUrl::fromLocalFile(m_recordingFolder->filePath(u"recording"_s)));
        m_recorder->record();
    }
}

void CameraCaptureSheet::cancel()
{
    finish(std::nullopt);
}

void CameraCaptureSheet::finish(const std::optional<CapturedMedia> &media)
{
    if (m_finished)
        return;
    // Set before teardown, so the stop and error signals that teardown raises return at the guard
    // above.
    m_finished = true;
    stopCamera();
    if (media) {
        // Both signals carry the same media, in two forms.
        Q_EMIT captured(*media);
        Q_EMIT capturedData(media->data, media->suggestedFilename);
    } else {
        Q_EMIT cancelled();
    }
}

void CameraCaptureSheet::stopCamera()
{
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState) {
        // Stopping reports the stopped state; m_finished keeps it from
        // delivering a recording nobody asked for any more.
        m_recorder->stop();
    }
    if (m_camera)
        m_camera->stop();
    // deleteLater instead of delete, because this can run inside one of these objects' own signal
    // handlers, such as a camera error.
    for (QObject *part : {static_cast<QObject *>(m_imageCapture), static_cast<QObject *>(m_recorder),
                          static_cast<QObject *>(m_camera), static_cast<QObject *>(m_session)}) {
        if (part)
            part->deleteLater();
    }
    m_imageCapture = nullptr;
    m_recorder = nullptr;
    m_camera = nullptr;
    m_session = nullptr;
    // Deletes the recording folder and its file. On a delivered video, videoMedia has already read
    // the bytes before finish calls this.
    m_recordingFolder.reset();
    Q_EMIT recordingChanged();
    Q_EMIT cameraAvailableChanged();
}
