#pragma once

#include <QByteArray>

// A Whisper model in whisper.cpp's ggml file format with random weights:
// real layer structure and the full multilingual vocabulary (whose decoder
// looks up the tokens " ", " -" and " '"), f16 matrices. It loads and
// transcribes like a real model, but what it decodes is nonsense that varies
// with the thread count: tests check the path, not the words.
namespace WhisperTestModel {

struct Dimensions
{
    int state = 64;
    int heads = 2;
    int layers = 1;
};

// Tiny dimensions give about 8 MB; base's (512, 8, 6) about 140 MB.
QByteArray generate(Dimensions dimensions = {});

} // namespace WhisperTestModel
