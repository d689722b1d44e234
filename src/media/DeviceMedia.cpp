/*
 * Answers media questions for QML. A camera lookup, run on request, sets cameraAvailable from its
 * latest answer. Two static values set up the file dialog that serves as the photo picker.
 */
#include "media/DeviceMedia.h"

#include "platform/ContextContinuation.h"
#include "platform/MediaDeviceList.h"

#include <QCameraDevice>
#include <QFuture>
#include <QMimeDatabase>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

DeviceMedia::DeviceMedia(QObject *parent)
    : QObject(parent)
{
}

void DeviceMedia::lookForCameras()
{
    // Numbering each look means an answer that arrives after a newer lookForCameras() is dropped,
    // so an older list cannot overwrite a newer one.
    const quint64 look = ++m_looks;
    const QFuture<QList<QCameraDevice>> lookup = MediaDeviceList::videoInputs();
    continueInContext(lookup, this, [this, look](const QFuture<QList<QCameraDevice>> &cameras) {
        if (look != m_looks)
            return;
        try {
            // result() rethrows a failure stored in the future. Any std::exception then counts as
            // no camera.
            setCameraAvailable(!cameras.result().isEmpty());
        } catch (const std::exception &) {
            setCameraAvailable(false);
        }
    });
}

void DeviceMedia::setCameraAvailable(bool available)
{
    if (m_cameraAvailable == available)
        return;
    m_cameraAvailable = available;
    Q_EMIT cameraAvailableChanged();
}

QStringList DeviceMedia::photoPickerFilters()
{
    QStringList patterns;
    // Collects the glob patterns of every image and video type into one filter entry.
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith("image/"_L1) || type.name().startsWith("video/"_L1))
            patterns += type.globPatterns();
    }
    // Several types share patterns, so duplicates are removed. Sorting keeps the filter text in
    // the same order between runs.
    patterns.removeDuplicates();
    patterns.sort();
    return {u"Photos and videos (%1)"_s.arg(patterns.join(u' '))};
}

QUrl DeviceMedia::photoPickerFolder()
{
    // The dialog opens the home folder instead when there is no Pictures.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}
