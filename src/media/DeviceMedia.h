#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

// What screens ask of the device's media: whether it has a camera (the
// camera entries are disabled without one) and how the photo picker, a file
// dialog on this platform, is set up.
//
// The cameras are looked for only when a screen asks (a menu that offers
// the camera opens), on the media-device thread (MediaDeviceList): until
// the answer comes, and when none comes, there is taken to be no camera.
class DeviceMedia : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // A camera was found the last time one was looked for.
    Q_PROPERTY(bool cameraAvailable READ isCameraAvailable NOTIFY cameraAvailableChanged)
    // One filter holding every image and video extension this system knows.
    Q_PROPERTY(QStringList photoPickerFilters READ photoPickerFilters CONSTANT)
    // The Pictures folder, or the home folder where there is none.
    Q_PROPERTY(QUrl photoPickerFolder READ photoPickerFolder CONSTANT)

public:
    explicit DeviceMedia(QObject *parent = nullptr);

    bool isCameraAvailable() const { return m_cameraAvailable; }
    static QStringList photoPickerFilters();
    static QUrl photoPickerFolder();

    // Looks for cameras again; cameraAvailable follows the answer.
    Q_INVOKABLE void lookForCameras();

Q_SIGNALS:
    void cameraAvailableChanged();

private:
    void setCameraAvailable(bool available);

    bool m_cameraAvailable = false;
    // Which look is the latest; the answers of earlier ones are dropped.
    quint64 m_looks = 0;
};
