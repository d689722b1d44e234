#pragma once

#include "voice/WhisperModel.h"
#include "voice/WhisperModelFile.h"

#include <QUrl>

// The whisper.cpp model files of each variant, as whisper.cpp publishes
// them: its models/README.md names the repository and lists each file's
// SHA-1, the only digest it gives, which is pinned here (a test compares the
// two).
namespace WhisperModelManifest {

// The location the files are downloaded from (file name appended).
QUrl downloadLocation();
WhisperModelFile fileFor(WhisperModel model);

} // namespace WhisperModelManifest
