#pragma once

#include <QCameraDevice>
#include <QMediaDevices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

// What screens ask of the device's media: whether it has a camera (the
// camera entries are disabled without one) and how the photo picker, a file
// dialog on this platform, is set up.
class DeviceMedia : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool cameraAvailable READ isCameraAvailable NOTIFY cameraAvailableChanged)
    // One filter holding every image and video extension this system knows.
    Q_PROPERTY(QStringList photoPickerFilters READ photoPickerFilters CONSTANT)
    // The Pictures folder, or the home folder where there is none.
    Q_PROPERTY(QUrl photoPickerFolder READ photoPickerFolder CONSTANT)

public:
    explicit DeviceMedia(QObject *parent = nullptr);

    bool isCameraAvailable() const;
    static QStringList photoPickerFilters();
    static QUrl photoPickerFolder();

Q_SIGNALS:
    void cameraAvailableChanged();

private:
    QMediaDevices m_devices;
};
