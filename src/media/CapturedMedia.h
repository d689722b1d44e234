#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// A photo or video taken with the camera sheet: the file's bytes and the name
// to give the file.
struct CapturedMedia
{
    QByteArray data;
    QString suggestedFilename;
};

Q_DECLARE_METATYPE(CapturedMedia)
