/*
 * Answers encoder and container questions from fixed lists and rules, with no call into the FFmpeg
 * libraries: which outputs are sound only, the nearest allowed value, the audio bitrate each
 * encoder can take, pixel formats, picture limits and a few yes/no facts. audioBitrate builds on
 * takesAudioBitrate and nearest, and legalFrameSize hands its work to EncoderFrameSize.
 */
#include "encodercaps.h"

#include <algorithm>
#include <cstdlib>

#include <QFileInfo>
#include <QSet>

#include "profiles/encoderframesize.h"

// The answers that need no look into the libraries; those that do are in
// encoderlookup.cpp.
namespace EncoderCaps {

bool isAudioOnlyOutput(const QString &outputPath) {
    static const QSet<QString> audio = {"aac", "ac3", "aiff", "aif", "amr", "au",   "flac", "m4a",
                                        "mp2", "mp3", "wav",  "wma", "oga", "opus", "mka"};
    // The suffix is lowercased, so "song.MP3" counts; a path with no extension has an empty suffix
    // and gives false.
    return audio.contains(QFileInfo(outputPath).suffix().toLower());
}

// An empty list gives the wish back unchanged. Only a strictly closer value replaces the best so
// far, so a tie keeps the earlier entry: {32, 48} with 40 gives 32.
int nearest(const QVector<int> &allowed, int wanted) {
    if (allowed.isEmpty())
        return wanted;
    int best = allowed.first();
    for (int r : allowed) {
        if (std::abs(r - wanted) < std::abs(best - wanted))
            best = r;
    }
    return best;
}

bool keepsTimesBeforeStart(const QString &muxer) {
    return muxer == QLatin1String("asf") || muxer == QLatin1String("asf_stream");
}

bool takesAudioBitrate(const QString &encoder) {
    return !(encoder.startsWith(QLatin1String("pcm_")) ||
             encoder.startsWith(QLatin1String("adpcm_")) || encoder == QLatin1String("flac") ||
             encoder == QLatin1String("alac"));
}

qint64 audioBitrate(const QString &encoder, qint64 wanted, int sampleRate) {
    if (!takesAudioBitrate(encoder))
        return 0;
    QVector<int> allowedKbit;
    if (encoder == QLatin1String("libopencore_amrnb")) {
        const QVector<int> modes = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
        // The wish is capped before narrowing to int. With 9000, 7950 is 1050 away and 10200 is
        // 1200 away, so 7950 is chosen.
        return nearest(modes, int(std::min<qint64>(wanted, 1000000)));
    }
    if (encoder == QLatin1String("mp2") || encoder == QLatin1String("libtwolame")) {
        // MPEG audio takes a different bitrate table below 32 kHz.
        if (sampleRate >= 32000)
            allowedKbit = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        else
            allowedKbit = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    } else if (encoder == QLatin1String("ac3")) {
        allowedKbit = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                       192, 224, 256, 320, 384, 448, 512, 576, 640};
    } else if (encoder.startsWith(QLatin1String("wmav"))) {
        return std::clamp<qint64>(wanted, 24000, 384000);
    } else if (encoder == QLatin1String("libmp3lame")) {
        return std::clamp<qint64>(wanted, 8000, 320000);
    }
    // An encoder with no table here, such as aac, keeps the wish as asked.
    if (allowedKbit.isEmpty())
        return wanted;
    // The tables are in kbit/s. With ac3 and a wish of 100000, 100 lies between 96 and 112 and
    // gives 96000.
    return qint64(nearest(allowedKbit, int(std::min<qint64>(wanted / 1000, 100000)))) * 1000;
}

QString pixelFormat(const QString &encoder) {
    static const QSet<QString> planar420 = {"libx264",    "libx265",   "libxvid", "mpeg4",
                                            "msmpeg4",    "msmpeg4v2", "wmv1",    "wmv2",
                                            "h263",       "h263p",     "flv",     "mpeg1video",
                                            "mpeg2video", "libtheora", "libvpx",  "libvpx-vp9"};
    // Motion JPEG gets the full-range format. Encoders not in the set get an empty string, which
    // leaves ffmpeg's choice.
    if (encoder == QLatin1String("mjpeg"))
        return QStringLiteral("yuvj420p");
    return planar420.contains(encoder) ? QStringLiteral("yuv420p") : QString();
}

bool writesJpegRange(const QString &encoder) {
    return encoder == QLatin1String("mjpeg");
}

QSize legalFrameSize(const QString &encoder, QSize wanted) {
    return EncoderFrameSize::legal(encoder, wanted);
}

QSize largestPicture(const QString &encoder) {
    // Sizes are coded in 13 and 14 bits; the encoders refuse anything more.
    if (encoder == QLatin1String("mpeg4"))
        return {8191, 8191};
    if (encoder == QLatin1String("libvpx"))
        return {16383, 16383};
    // An invalid size means the encoder sets no limit of its own.
    return {};
}

bool takesPreset(const QString &encoder) {
    return encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265");
}

bool carriesPixelAspect(const QString &encoder) {
    // Sorenson's bitstream has no field for it, and FLV and SWF add none.
    return encoder != QLatin1String("flv");
}
} // namespace EncoderCaps
