#include "media/DeviceMedia.h"


#include <QMimeDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

DeviceMedia::DeviceMedia(QObject *parent)
    : QObject(parent)
{
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &DeviceMedia::cameraAvailableChanged);
}

bool DeviceMedia::isCameraAvailable() const
{
    return !QMediaDevices::videoInputs().isEmpty();
}

QStringList DeviceMedia::photoPickerFilters()
{
    QStringList patterns;
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith("image/"_L1) || type.name().startsWith("video/"_L1))
            patterns += type.globPatterns();
    }
    patterns.removeDuplicates();
    patterns.sort();
    return {u"Photos and videos (%1)"_s.arg(patterns.join(u' '))};
}

QUrl DeviceMedia::photoPickerFolder()
{
    // The dialog opens the home folder instead when there is no Pictures.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}
