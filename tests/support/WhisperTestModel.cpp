/*
 * Builds a whole ggml Whisper model file in memory: the header, a mel filter bank, the text
 * vocabulary, then every encoder and decoder tensor. Writer appends raw values and fills each
 * tensor from its name, so generate(), block() and layerNorm() only state names and shapes. The
 * generator's fixed seed makes the same Dimensions yield the same bytes.
 */
#include "support/WhisperTestModel.h"

#include <QFloat16>
#include <QList>
#include <QRandomGenerator>
#include <QString>

namespace WhisperTestModel {

namespace {

constexpr quint32 ggmlMagic = 0x67676d6c;
constexpr qint32 vocabularySize = 51865;
// Text tokens written to the file; whisper.cpp adds the special ones.
constexpr qint32 textTokens = 50257;
constexpr qint32 audioContext = 1500;
constexpr qint32 textContext = 448;
constexpr qint32 melBands = 80;
constexpr qint32 fftBins = 201;
constexpr qint32 f32 = 0;
constexpr qint32 f16 = 1;

class Writer
{
public:
    // Copies the value's bytes as they sit in memory, so the file takes the host's byte order.
    void i32(qint32 value) { m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void f(float value) { m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value); }
    // Text is length-prefixed: a 32-bit byte count, then the bytes, with no terminator.
    void text(const QByteArray &bytes)
    {
        i32(qint32(bytes.size()));
        m_bytes += bytes;
    }

    // One tensor: dimensions in ggml's order (fastest first). Norm weights
    // are 1, biases 0, everything else small random values.
    void tensor(const QByteArray &name, QList<qint32> shape, bool matrix)
    {
        i32(qint32(shape.size()));
        i32(qint32(name.size()));
        i32(matrix ? f16 : f32);
        // The element count is the product of the extents, held in 64 bits; {64, 256} gives 16384
        // values, which is 32768 bytes as f16.
        qint64 count = 1;
        for (qint32 extent : shape) {
            i32(extent);
            count *= extent;
        }
        m_bytes += name;
        // Any name containing "ln" counts, so mlp_ln.weight, attn_ln.weight and
        // encoder.ln_post.weight all become ones.
        const bool normWeight = name.contains("ln") && name.endsWith(".weight");
        const bool bias = name.endsWith(".bias");
        for (qint64 i = 0; i < count; ++i) {
            // bounded(0.1) lies in [0, 0.1), so the random values fall in [-0.05, 0.05).
            const float value = normWeight ? 1.0f : bias ? 0.0f : float(m_random.bounded(0.1) - 0.05);
            if (matrix) {
                const qfloat16 half(value);
                m_bytes.append(reinterpret_cast<const char *>(&half), sizeof half);
            } else {
                f(value);
            }
        }
    }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QRandomGenerator m_random{2024};
};

void layerNorm(Writer &out, const QByteArray &prefix, qint32 state)
{
    out.tensor(prefix + "ln.weight", {state}, false);
    out.tensor(prefix + "ln.bias", {state}, false);
}

void block(Writer &out, const QByteArray &prefix, qint32 state, bool cross)
{
    out.tensor(prefix + "mlp_ln.weight", {state}, false);
    out.tensor(prefix + "mlp_ln.bias", {state}, false);
    out.tensor(prefix + "mlp.0.weight", {state, 4 * state}, true);
    out.tensor(prefix + "mlp.0.bias", {4 * state}, false);
    out.tensor(prefix + "mlp.2.weight", {4 * state, state}, true);
    out.tensor(prefix + "mlp.2.bias", {state}, false);
    // Decoder blocks also get a cross-attention set; each kind has its own norm, named like
    // attn_ln.weight, and its projections, where the key gets a weight but no bias.
    const QList<QByteArray> kinds = cross ? QList<QByteArray>{"attn", "cross_attn"} : QList<QByteArray>{"attn"};
    for (const QByteArray &kind : kinds) {
        layerNorm(out, prefix + kind + "_", state);
        out.tensor(prefix + kind + ".query.weight", {state, state}, true);
        out.tensor(prefix + kind + ".query.bias", {state}, false);
        out.tensor(prefix + kind + ".key.weight", {state, state}, true);
        out.tensor(prefix + kind + ".value.weight", {state, state}, true);
        out.tensor(prefix + kind + ".value.bias", {state}, false);
        out.tensor(prefix + kind + ".out.weight", {state, state}, true);
        out.tensor(prefix + kind + ".out.bias", {state}, false);
    }
}

// Three tokens get the texts the header names; every other token gets "t" plus its number, for
// example 42 becomes "t42", so no entry is empty.
QByteArray tokenText(qint32 token)
{
    switch (token) {
    case 220:
        return " ";
    case 532:
        return " -";
    case 705:
        return " '";
    default:
        return "t" + QByteArray::number(token);
    }
}

} // namespace

QByteArray generate(Dimensions d)
{
    Writer out;
    out.i32(qint32(ggmlMagic));
    // Eleven values: the vocabulary and audio context, then state, heads and layers, repeated
    // after the text context, then the band count and the f16 code.
    for (qint32 value : {vocabularySize, audioContext, d.state, d.heads, d.layers, textContext, d.state, d.heads,
                         d.layers, melBands, f16})
        out.i32(value);

    out.i32(melBands);
    out.i32(fftBins);
    // Each of the 80 bands has a single 1 among its 201 bins, at bin 2b; for example, band 3 has
    // it at bin 6, which is index 3·201+6 = 609.
    for (qint32 i = 0; i < melBands * fftBins; ++i)
        out.f(i % fftBins == (i / fftBins) * 2 ? 1.0f : 0.0f);

    out.i32(textTokens);
    for (qint32 token = 0; token < textTokens; ++token)
        out.text(tokenText(token));

    out.tensor("encoder.positional_embedding", {d.state, audioContext}, false);
    out.tensor("encoder.conv1.weight", {3, melBands, d.state}, true);
    out.tensor("encoder.conv1.bias", {1, d.state}, false);
    out.tensor("encoder.conv2.weight", {3, d.state, d.state}, true);
    out.tensor("encoder.conv2.bias", {1, d.state}, false);
    out.tensor("encoder.ln_post.weight", {d.state}, false);
    out.tensor("encoder.ln_post.bias", {d.state}, false);
    for (int layer = 0; layer < d.layers; ++layer)
        block(out, "encoder.blocks." + QByteArray::number(layer) + ".", d.state, false);

    out.tensor("decoder.positional_embedding", {d.state, textContext}, false);
    out.tensor("decoder.token_embedding.weight", {d.state, vocabularySize}, true);
    out.tensor("decoder.ln.weight", {d.state}, false);
    out.tensor("decoder.ln.bias", {d.state}, false);
    for (int layer = 0; layer < d.layers; ++layer)
        block(out, "decoder.blocks." + QByteArray::number(layer) + ".", d.state, true);
    return out.bytes();
}

} // namespace WhisperTestModel
