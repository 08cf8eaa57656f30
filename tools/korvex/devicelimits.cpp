#include "devicelimits.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include "argumenttranslator.h"
#include "encodercaps.h"

namespace {

using H264 = DeviceLimits::H264;

// Phones, players and tablets show at most 30 pictures a second.
constexpr double kHandheldRate = 30;
// A rate above the ceiling is written as every n-th picture where that keeps
// this share of the ceiling (59.94 as 29.97, 50 as 25); motion stays even.
constexpr double kEvenShare = 0.8;
// A rate that cannot be told is taken as this for a level.
constexpr double kAssumedRate = 30;
// ffmpeg's own rate control lets a stream run a tolerance's worth of bits
// over its bitrate, by default 4 Mbit: a 512 kb/s stream came out 20-35 %
// over. An eighth of a second's bits holds it within a few percent.
constexpr int kToleranceShare = 8;
// MPEG-4 Visual counts its buffer in units of 16384 bits.
constexpr int kMpeg4VbvUnit = 16384;
// Macroblocks are 16 pixels square.
constexpr int kMacroblock = 16;

struct Device {
    H264 h264;
    double maxFrameRate;
};

// Older iPods and iPhones, early Android phones, BlackBerry, Gphone and the
// phones of 3GP: Baseline only.
constexpr Device kBaselineHandheld{H264::Baseline, kHandheldRate};
// iPhone 4, iPad, iPad 2, Apple TV, PSP and the Android tablets: Main.
constexpr Device kMainHandheld{H264::Main, kHandheldRate};
// Windows Phone 7 takes High.
constexpr Device kHighHandheld{H264::Any, kHandheldRate};

// What the profiles of each device choose. 0 matches any size or bitrate.
// Where two devices' profiles choose the same, the job is written for the
// one that takes less.
struct Choice {
    const char *muxer;
    int width;
    int height;
    int kbps;
    Device device;
};

const Choice kChoices[] = {
    // iPod; the phones' MPEG-4 (LG, Motorola, Samsung, Sony Ericsson, HTC
    // Tattoo); Android(320x240) and, sharing its choice, the first PSP
    // profile, whose Main decoder takes Baseline.
    {"mp4", 320, 240, 768, kBaselineHandheld},
    {"mp4", 320, 240, 512, kBaselineHandheld},
    {"mp4", 376, 240, 768, kBaselineHandheld}, // iPod nano
    // iPhone, iPod touch, BlackBerry Bold, Gphone, Palm Pre, the Android
    // phones of 480x320.
    {"mp4", 480, 320, 768, kBaselineHandheld},
    {"mp4", 480, 360, 768, kBaselineHandheld}, // BlackBerry Storm
    // iPhone, iPod and iPod touch for TV; MPEG-4 for iPad and iPhone 4.
    {"mp4", 640, 480, 1500, kBaselineHandheld},
    {"mp4", 800, 480, 1200, kBaselineHandheld}, // Android, Nexus One, XPERIA
    {"mp4", 854, 480, 1000, kBaselineHandheld}, // Android, Motorola Droid
    {"mp4", 800, 480, 1000, kHighHandheld},     // Windows Phone 7
    {"mp4", 480, 272, 768, kMainHandheld},      // PSP
    {"mp4", 720, 480, 1500, kMainHandheld},     // PSP for TV
    {"mp4", 640, 480, 2500, kMainHandheld},     // Apple TV; the MPEG-4 of Apple's H.264 profiles
    {"mp4", 720, 480, 2500, kMainHandheld},     // Apple TV
    {"mp4", 1280, 720, 5000, kMainHandheld},    // Apple TV
    {"mp4", 960, 640, 1500, kMainHandheld},     // iPhone 4
    {"mp4", 1024, 768, 1500, kMainHandheld},    // iPad
    {"mp4", 1280, 720, 2500, kMainHandheld},    // iPad; the Xoom's MPEG-4
    {"mp4", 1280, 720, 3000, kMainHandheld},    // iPad 2
    {"mp4", 1024, 600, 1500, kMainHandheld},    // Samsung P1000
    {"mp4", 1280, 800, 2500, kMainHandheld},    // Motorola Xoom
    {"avi", 320, 240, 512, kBaselineHandheld},  // BlackBerry
    // BlackBerry, Gphone and Palm Pre in Windows Media.
    {"asf", 480, 320, 768, kBaselineHandheld},
    {"asf", 480, 360, 768, kBaselineHandheld},
    {"3gp", 0, 0, 0, kBaselineHandheld},
    {"3g2", 0, 0, 0, kBaselineHandheld},
};

// H.264's levels (Annex A), Baseline and Main.
struct H264Level {
    int idc; // 31 for 3.1
    int maxMacroblockRate;
    int maxFrameMacroblocks;
    int maxKbps;
    int bufferKbits;
};

const H264Level kH264Levels[] = {
    {10, 1485, 99, 64, 175},
    {11, 3000, 396, 192, 500},
    {12, 6000, 396, 384, 1000},
    {13, 11880, 396, 768, 2000},
    {20, 11880, 396, 2000, 2000},
    {21, 19800, 792, 4000, 4000},
    {22, 20250, 1620, 4000, 4000},
    {30, 40500, 1620, 10000, 10000},
    {31, 108000, 3600, 14000, 14000},
    {32, 216000, 5120, 20000, 20000},
    {40, 245760, 8192, 20000, 25000},
    {41, 245760, 8192, 50000, 62500},
    {42, 522240, 8704, 50000, 62500},
    {50, 589824, 22080, 135000, 135000},
    {51, 983040, 36864, 240000, 240000},
};

// MPEG-4 Visual's Simple Profile levels; 4 is the one named 4a.
struct Mpeg4Level {
    int level;
    int maxFrameMacroblocks;
    int maxMacroblockRate;
    int maxKbps;
    int vbvUnits;
};

const Mpeg4Level kMpeg4Levels[] = {
    {1, 99, 1485, 64, 10},      {2, 396, 5940, 128, 40},     {3, 396, 11880, 384, 40},
    {4, 1200, 36000, 4000, 80}, {5, 1620, 40500, 8000, 112}, {6, 3600, 108000, 12000, 248},
};

struct Demand {
    int frameMacroblocks;
    double macroblockRate;
    int widthMacroblocks;
    int heightMacroblocks;
    double kbps;
};

Demand demandOf(QSize picture, double frameRate, qint64 bitrate) {
    Demand d;
    d.widthMacroblocks = (picture.width() + kMacroblock - 1) / kMacroblock;
    d.heightMacroblocks = (picture.height() + kMacroblock - 1) / kMacroblock;
    d.frameMacroblocks = d.widthMacroblocks * d.heightMacroblocks;
    d.macroblockRate = d.frameMacroblocks * (frameRate > 0 ? frameRate : kAssumedRate);
    d.kbps = bitrate / 1000.0;
    return d;
}

bool fits(const H264Level &level, const Demand &d) {
    // No side may be longer than the square root of eight frames' worth.
    const double longestSide = std::sqrt(8.0 * level.maxFrameMacroblocks);
    return d.frameMacroblocks <= level.maxFrameMacroblocks &&
           d.macroblockRate <= level.maxMacroblockRate && d.kbps <= level.maxKbps &&
           d.widthMacroblocks <= longestSide && d.heightMacroblocks <= longestSide;
}

bool fits(const Mpeg4Level &level, const Demand &d) {
    return d.frameMacroblocks <= level.maxFrameMacroblocks &&
           d.macroblockRate <= level.maxMacroblockRate && d.kbps <= level.maxKbps;
}

// What ffmpeg's encoders aim at where the job names no bitrate.
qint64 encodersBitrate() {
    const AVClass *context = avcodec_get_class();
    const AVOption *option = av_opt_find(&context, "b", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    return option ? option->default_val.i64 : 0;
}

QString bits(qint64 kbits) {
    return QString::number(kbits * 1000);
}

} // namespace

DeviceLimits DeviceLimits::forJob(const JobRequest &request) {
    const QString muxer = EncoderCaps::muxerFor(
        request.output, request.format.trimmed(),
        EncoderCaps::resolveEncoder(request.videoCodec, EncoderCaps::Kind::Video));
    int width = 0;
    int height = 0;
    const QSize requestedSize =
        av_parse_video_size(&width, &height, request.size.trimmed().toLatin1().constData()) >= 0
            ? QSize(width, height)
            : QSize();
    const qint64 bitrate = ArgumentTranslator::parseBitrate(request.videoBitrate);
    DeviceLimits limits;
    for (const Choice &c : kChoices) {
        const bool chosen = c.width == 0 || (requestedSize == QSize(c.width, c.height) &&
                                             bitrate == c.kbps * 1000LL);
        if (muxer == QLatin1String(c.muxer) && chosen) {
            limits.m_h264 = c.device.h264;
            limits.m_maxFrameRate = c.device.maxFrameRate;
            break;
        }
    }
    return limits;
}

QString DeviceLimits::h264Profile(const QString &asked) const {
    switch (m_h264) {
    case H264::Any:
        return asked;
    case H264::Baseline:
        return QStringLiteral("baseline");
    case H264::Main:
        break;
    }
    return asked == QLatin1String("baseline") ? asked : QStringLiteral("main");
}

AVRational DeviceLimits::shownRate(AVRational rate) const {
    const double value = rate.den > 0 ? av_q2d(rate) : 0;
    if (m_maxFrameRate <= 0 || value <= m_maxFrameRate)
        return rate;
    const int every = int(std::ceil(value / m_maxFrameRate));
    const AVRational kept = av_div_q(rate, AVRational{every, 1});
    if (av_q2d(kept) >= kEvenShare * m_maxFrameRate)
        return kept;
    return av_d2q(m_maxFrameRate, 1001);
}

QStringList DeviceLimits::encoderOptions(const QString &encoder, QSize picture, double frameRate,
                                         qint64 bitrate) const {
    QStringList options;
    if (picture.isValid() && !picture.isEmpty()) {
        if (encoder == QLatin1String("libx264") && m_h264 != H264::Any)
            options << h264Options(picture, frameRate, bitrate);
        else if (encoder == QLatin1String("mpeg4"))
            options << mpeg4Options(picture, frameRate, bitrate);
    }
    if (bitrate > 0 && EncoderCaps::ownRateControl(encoder)) {
        // Never below a picture's bits: ffmpeg would set a tolerance of its
        // own.
        const double perPicture = frameRate > 0 ? bitrate / frameRate : 0;
        const qint64 tolerance =
            std::max<qint64>(bitrate / kToleranceShare, qint64(std::ceil(perPicture)));
        options << "-bt:v" << QString::number(tolerance);
    }
    return options;
}

// The lowest level that holds the picture, its rate and its bitrate, with
// the buffer that level allows: the encoder keeps the stream within it.
QStringList DeviceLimits::h264Options(QSize picture, double frameRate, qint64 bitrate) {
    const Demand demand = demandOf(picture, frameRate, bitrate);
    const auto level = std::find_if(std::begin(kH264Levels), std::end(kH264Levels),
                                    [&](const H264Level &l) { return fits(l, demand); });
    if (level == std::end(kH264Levels))
        return {};
    return {"-level:v",   QString::number(level->idc), "-maxrate:v", bits(level->maxKbps),
            "-bufsize:v", bits(level->bufferKbits)};
}

// ffmpeg's MPEG-4 encoder states Simple Profile level 1 whatever the picture.
// A picture larger than the highest level holds gets that level, the nearest
// to the truth.
QStringList DeviceLimits::mpeg4Options(QSize picture, double frameRate, qint64 bitrate) {
    const Demand demand = demandOf(picture, frameRate, bitrate > 0 ? bitrate : encodersBitrate());
    const auto level = std::find_if(std::begin(kMpeg4Levels), std::end(kMpeg4Levels),
                                    [&](const Mpeg4Level &l) { return fits(l, demand); });
    if (level == std::end(kMpeg4Levels))
        return {"-level:v", QString::number(std::rbegin(kMpeg4Levels)->level)};
    return {"-level:v",   QString::number(level->level),
            "-maxrate:v", bits(level->maxKbps),
            "-bufsize:v", QString::number(qint64(level->vbvUnits) * kMpeg4VbvUnit)};
}
