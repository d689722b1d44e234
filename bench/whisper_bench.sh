#!/usr/bin/env bash
# Times the Whisper engine against whisper.cpp's own whisper-cli built from
# the same pinned sources with the same flags, on one generated model of
# base dimensions with random weights (its words are nonsense; the work is a
# real model's) and ~10 s of test speech, 2 threads, in the same rounds:
# from the model file to the text on both sides (whisper-cli loads its model
# in every run, so the engine's load is timed with its transcription), with
# their ratio; and the engine's stop-to-text step alone with its real-time
# factor. Needs a build (scripts/test or scripts/run make one). Rounds:
# OTTAVEL_BENCH_ROUNDS (5).
source "$(dirname "$0")/lib/bench.sh"
sources=$OTTAVEL_BUILD/_deps/whispercpp-src/cpp/whisper.cpp
cli_build=$OTTAVEL_BUILD/whisper-cli
ottavel_bench_quietly "Configuring whisper-cli" \
    cmake -S "$sources" -B "$cli_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=OFF \
    -DWHISPER_BUILD_EXAMPLES=ON -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_SERVER=OFF
ottavel_bench_quietly "Building whisper-cli" cmake --build "$cli_build" --target whisper-cli --parallel 3
export OTTAVEL_WHISPER_CLI=$cli_build/bin/whisper-cli
ottavel_bench ottavel_voice_tests 'WhisperBench.DISABLED_*'
