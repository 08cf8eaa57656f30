/*
 * Draws the preview's sound as a scrolling spectrum, one new column per call. Each call picks a
 * transform size from the display height and finds where in the shared sample ring the sound now
 * being heard begins. It windows up to two channels, transforms them, and paints one column into
 * an image kept on the state, then moves the column on. Reading the ring needs sample_ring_mutex,
 * while the transform context, column and last start belong to the GUI thread.
 * releaseAudioVisualisation frees the transform so that the next draw builds it anew.
 */
#include "player/audiovisualisation.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avfft.h>
#include <libavutil/mem.h>
}

#include <QImage>

#include "player/playerclock.h"
#include "player/playerstate.h"
#include "player/previewframe.h"

namespace AudioVisualisation {

// Smallest power of two with at least two samples per display row, but no less than
// kMinTransformBits; for example, a height of 300 needs 600 samples, 512 is too few and 1024 fits,
// so the result is 10.
int transformBits(int height) {
    int bits = 1;
    while ((int64_t(1) << bits) < 2 * int64_t(height))
        ++bits;
    return std::max(bits, kMinTransformBits);
}

// Counts back from the ring's write index by the sound still waiting to be played. Each int16
// sample is 2 bytes, so 4096 pending bytes of stereo are 1024 frames. The time since the callback
// (10 ms at 48000 Hz is 480 frames) is taken off, and 2 * used is added. The delay is never below
// one window, and it is then stepped back by channels because the ring is interleaved.
int windowStart(int ringIndex, int ringSize, int pendingBytes, int channels, int sampleRate,
                int64_t elapsedUs, int used) {
    int64_t delay = pendingBytes / (2 * channels);
    if (elapsedUs != 0)
        delay -= elapsedUs * sampleRate / 1000000;
    delay += 2 * used;
    if (delay < used)
        delay = used;
    // C++'s % keeps the sign of a negative dividend, so a start before the ring's beginning is
    // wrapped around by hand below.
    int64_t start = (int64_t(ringIndex) - delay * channels) % ringSize;
    if (start < 0)
        start += ringSize;
    return int(start);
}

void drawColumn(QImage &image, int column, const float *first, const float *second, int bins) {
    const int height = image.height();
    if (column < 0 || column >= image.width())
        return;
    // The magnitude is scaled by 1/sqrt(bins) and then square-rooted again to compress its range
    // before it is clamped to a byte.
    const double gain = 1.0 / std::sqrt(double(bins));
    const int rows = std::min(height, bins);
    for (int y = 0; y < rows; ++y) {
        const auto level = [gain, y](const float *block) {
            const double re = block[2 * y];
            const double im = block[2 * y + 1];
            const int value = int(std::sqrt(gain * std::sqrt(re * re + im * im)));
            return std::min(value, 255);
        };
        const int a = level(first);
        const int b = level(second);
        // Rows count up from the bottom of the image. The first channel sets red, the second sets
        // green, and blue is their mean.
        image.setPixel(column, height - 1 - y, qRgb(a, b, (a + b) / 2));
    }
}

} // namespace AudioVisualisation

using namespace AudioVisualisation;

void drawAudioVisualisation(PlayerState *is) {
    const int width = is->display_width;
    const int height = is->display_height;
    const int channels = is->audio_out_channels;
    if (width <= 0 || height <= 0 || channels <= 0)
        return;

    const int bits = transformBits(height);
    const int bins = 1 << (bits - 1);
    const int used = 2 * bins;

    int start;
    // While paused, the same window is drawn again instead of one chasing a callback time that no
    // longer moves.
    if (is->paused) {
        start = is->last_display_start;
    } else {
        const int64_t callbackTime = is->audio_callback_time;
        const int64_t elapsed = callbackTime != 0 ? playerNowUs() - callbackTime : 0;
        int ringIndex;
        {
            std::lock_guard<std::mutex> lock(is->sample_ring_mutex);
            ringIndex = is->sample_ring_index;
        }
        start = windowStart(ringIndex, kSampleRingSize, is->audio_data_size - is->audio_data_index,
                            channels, is->audio_out_rate, elapsed, used);
        is->last_display_start = start;
    }

    // The transform is rebuilt only when the height asks for another size. A failed init leaves
    // rdft_bits at 0, so the next call tries again.
    if (bits != is->rdft_bits) {
        if (is->rdft_context)
            av_rdft_end(is->rdft_context);
        is->rdft_context = av_rdft_init(bits, DFT_R2C);
        is->rdft_bits = is->rdft_context ? bits : 0;
    }
    if (!is->rdft_context)
        return;

    // The transform's SIMD code wants libavutil's alignment.
    const int shown = std::min(channels, 2);
    auto *blocks =
        static_cast<FFTSample *>(av_malloc_array(size_t(shown) * used, sizeof(FFTSample)));
    if (!blocks)
        return;
    {
        std::lock_guard<std::mutex> lock(is->sample_ring_mutex);
        for (int k = 0; k < shown; ++k) {
            FFTSample *block = blocks + size_t(k) * used;
            int i = start + k;
            for (int x = 0; x < used; ++x) {
                const double w = (x - bins) * (1.0 / bins);
                // The window tapers each block to zero at both ends (1 - w² with w running from -1
                // towards 1) before the transform.
                block[x] = FFTSample(is->sample_ring[i] * (1.0 - w * w));
                i += channels;
                if (i >= kSampleRingSize)
                    i -= kSampleRingSize;
            }
        }
    }
    for (int k = 0; k < shown; ++k)
        av_rdft_calc(is->rdft_context, blocks + size_t(k) * used);

    // A new size starts a black image, and a column outside the drawable range restarts at
    // display_left.
    if (is->spectrum_image.size() != QSize(width, height)) {
        is->spectrum_image = QImage(width, height, QImage::Format_RGB32);
        is->spectrum_image.fill(Qt::black);
    }
    if (is->spectrum_column < is->display_left || is->spectrum_column >= width)
        is->spectrum_column = is->display_left;

    // Mono sound shows its one channel as both.
    const FFTSample *second = shown > 1 ? blocks + used : blocks;
    drawColumn(is->spectrum_image, is->spectrum_column, blocks, second, bins);
    av_free(blocks);
    previewFrame.setImage(is->spectrum_image);

    if (++is->spectrum_column >= width)
        is->spectrum_column = is->display_left;
}

// Resetting rdft_bits makes the next draw rebuild the context instead of using the freed one.
void releaseAudioVisualisation(PlayerState *is) {
    if (is->rdft_context)
        av_rdft_end(is->rdft_context);
    is->rdft_context = nullptr;
    is->rdft_bits = 0;
}
