/*
 * Builds the facts the translation needs from a probed source. The picture is the video stream
 * with the largest pixel area, and the sound is the stream that `convertedAudio()` returns. Their
 * properties are copied into one `SourceFacts`, along with each stream's start measured from the
 * file's start. Fields whose stream is absent keep the struct's defaults.
 */
#include "sourcefacts.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "probe.h"

SourceFacts SourceFacts::from(const Probe::Media &media) {
    using Scan = SourceFacts::Scan;
    using Weave = SourceFacts::Weave;
    SourceFacts facts;
    const Probe::Stream *video = nullptr;
    const Probe::Stream *audio = nullptr;
    // The same picture ffmpeg picks by itself: the largest. The sound is the
    // track the file marks as default, not the one with the most channels.
    for (const Probe::Stream &s : media.streams) {
        // The area is computed in 64 bits so large sizes cannot overflow `int`. The strict
        // comparison keeps the first of two streams with equal areas.
        if (s.kind == Probe::Stream::Video &&
            (!video || qint64(s.width) * s.height > qint64(video->width) * video->height))
            video = &s;
    }
    audio = media.convertedAudio();
    if (video) {
        facts.hasVideo = true;
        facts.videoIndex = video->index;
        facts.width = video->width;
        facts.height = video->height;
        // A missing or malformed ratio, such as 0:1, leaves the default 1:1.
        if (video->sarNum > 0 && video->sarDen > 0) {
            facts.sarNum = video->sarNum;
            facts.sarDen = video->sarDen;
        }
        facts.videoDuration = video->duration;
        facts.frameRate = video->frameRate;
        facts.variableRate = video->variableRate;
        facts.videoCodec = video->codec;
        // When a stream claims to be both interlaced and progressive, interlaced wins.
        facts.statedScan = video->interlaced    ? Scan::Interlaced
                           : video->progressive ? Scan::Progressive
                                                : Scan::Unknown;
        // Until the pictures are looked at, the stream is taken at its word.
        facts.weave = facts.statedScan == Scan::Interlaced ? Weave::Flagged : Weave::None;
        // Only the PQ and HLG transfers mark a picture as HDR; every other transfer leaves
        // `hdrTransfer` empty.
        if (video->colorTransfer == QLatin1String("smpte2084") ||
            video->colorTransfer == QLatin1String("arib-std-b67"))
            facts.hdrTransfer = video->colorTransfer;
        facts.colorPrimaries = video->colorPrimaries;
        facts.colorTransfer = video->colorTransfer;
        facts.colorMatrix = video->colorMatrix;
        facts.colorRange = video->colorRange;
        // An unknown format name gives `AV_PIX_FMT_NONE`, which has no descriptor, so `rgbPicture`
        // stays false.
        const AVPixFmtDescriptor *pixels =
            av_pix_fmt_desc_get(av_get_pix_fmt(video->pixelFormat.toLatin1().constData()));
        facts.rgbPicture = pixels && (pixels->flags & AV_PIX_FMT_FLAG_RGB);
        // The JPEG formats are full range whatever the stream says.
        if (video->pixelFormat.startsWith(QLatin1String("yuvj")))
            facts.colorRange = QStringLiteral("pc");
    }
    if (audio) {
        facts.hasAudio = true;
        facts.audioIndex = audio->index;
        facts.sampleRate = audio->sampleRate;
        facts.channels = audio->channels;
        facts.channelLayout = audio->layoutName;
        facts.audioDuration = audio->duration;
    }
    facts.duration = media.duration;
    // A missing stream or a non-finite start gives 0, and a start before the file's start is
    // clamped to 0. For example, a stream at 1.5 s in a file starting at 1.4 s gets 0.1.
    auto offset = [&media](const Probe::Stream *stream) {
        return stream && std::isfinite(stream->startTime)
                   ? std::max(0.0, stream->startTime - media.startTime)
                   : 0.0;
    };
    facts.videoOffset = offset(video);
    facts.audioOffset = offset(audio);
    facts.inputOptions = media.inputOptions;
    facts.inputUrl = media.inputUrl;
    return facts;
}
