/*
 * Maps each model variant to its file name and the SHA-1 digest that file must have. It also gives
 * the base URL that the downloader appends those names to.
 */
#include "voice/WhisperModelManifest.h"

using namespace Qt::StringLiterals;

namespace WhisperModelManifest {

QUrl downloadLocation()
{
    // The trailing slash matters: the downloader appends the file name directly to this path.
    return QUrl(u"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"_s);
}

WhisperModelFile fileFor(WhisperModel model)
{
    // Every entry uses SHA-1, so this helper fixes the algorithm and wraps the name and hex digest
    // literals.
    const auto sha1 = [](const char *name, const char *digest) {
        return WhisperModelFile{QString::fromLatin1(name), QCryptographicHash::Sha1, QByteArray(digest)};
    };
    switch (model.value()) {
    case WhisperModel::tiny:
        return sha1("ggml-tiny.bin", "bd577a113a864445d4c299885e0cb97d4ba92b5f");
    case WhisperModel::base:
        return sha1("ggml-base.bin", "465707469ff3a37a2b9b8d8f89f2f99de7299dac");
    case WhisperModel::small:
        return sha1("ggml-small.bin", "55356645c2b361a969dfd0ef2c5a50d530afd8d5");
    case WhisperModel::medium:
        return sha1("ggml-medium.bin", "fd9727b6e1217c2f614f9b698455c4ffd82463b4");
    case WhisperModel::turbo:
        return sha1("ggml-large-v3-turbo.bin", "4af2b29d7ec73d781377bfd1758ca957a807e941");
    case WhisperModel::largeV3:
        return sha1("ggml-large-v3.bin", "ad82bf6a9043ceed055076d0fd39f5f186ff8062");
    }
    // Marks a value outside the listed variants as impossible; the empty return satisfies the
    // return type.
    Q_UNREACHABLE();
    return {};
}

} // namespace WhisperModelManifest
