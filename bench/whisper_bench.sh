#!/usr/bin/env bash
# Times the Whisper engine's stop-to-text step (one transcription of ~10 s of
# test speech, 2 threads) against whisper.cpp's own whisper-cli built from the
# same pinned sources, on one generated model of base dimensions with random
# weights (its words are nonsense; the work is a real model's); prints both,
# their ratio and the real-time factor. whisper-cli also loads the model in
# its time; both are built with the same flags. Needs a build (scripts/test or scripts/run make one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${OTTAVEL_BUILD:-$root/build}
cmake --build "$build" --target ottavel_voice_tests >/dev/null
sources=$build/_deps/whispercpp-src/cpp/whisper.cpp
cli_build=$build/whisper-cli
cmake -S "$sources" -B "$cli_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
    -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_SERVER=OFF >/dev/null
cmake --build "$cli_build" --target whisper-cli --parallel 3 >/dev/null
OTTAVEL_WHISPER_CLI=$cli_build/bin/whisper-cli QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$build/tests/ottavel_voice_tests" --gtest_also_run_disabled_tests \
    --gtest_filter='WhisperBench.DISABLED_*' | grep -v '^\[\|^Note:\|^$'
