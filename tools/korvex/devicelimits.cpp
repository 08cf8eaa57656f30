#include "devicelimits.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/rational.h>
}

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "encodercaps.h"

namespace {

using H264 = DeviceLimits::H264;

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

// What a device profile's file states of its device, in an element of the
// profile's own beside its codec groups.
const QString kDeviceElement = QStringLiteral("device");
const QString kH264Attribute = QStringLiteral("h264");
const QString kRateAttribute = QStringLiteral("max_frame_rate");

// korvex lies in the installation folder, beside the main program and the
// "profile" folder; the system's link to the running program finds it
// however korvex was started.
QString profileFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/profile");
}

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

QString bits(qint64 kbits) {
    return QString::number(kbits * 1000);
}

} // namespace

DeviceLimits DeviceLimits::forJob(const JobRequest &request) {
    if (request.deviceProfile.isEmpty())
        return DeviceLimits();
    QFile file(profileFolder() + QLatin1Char('/') + request.deviceProfile);
    DeviceLimits limits;
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader reader(&file);
        limits = read(reader);
    } else {
        limits.m_note = file.errorString();
    }
    if (!limits.m_note.isEmpty())
        limits.m_note = QStringLiteral("profile/%1: %2; the job is not held to its device's limits")
                            .arg(request.deviceProfile, limits.m_note);
    return limits;
}

DeviceLimits DeviceLimits::fromProfile(const QByteArray &xml) {
    QXmlStreamReader reader(xml);
    return read(reader);
}

DeviceLimits DeviceLimits::read(QXmlStreamReader &reader) {
    DeviceLimits limits;
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name() == kDeviceElement) {
                limits.take(reader.attributes());
                break;
            }
            reader.skipCurrentElement();
        }
    }
    if (limits.m_note.isEmpty() && reader.hasError())
        limits.m_note = reader.errorString();
    // A device read in part counts as none, as the note then says.
    if (!limits.m_note.isEmpty()) {
        DeviceLimits none;
        none.m_note = limits.m_note;
        return none;
    }
    return limits;
}

void DeviceLimits::take(const QXmlStreamAttributes &attributes) {
    const QStringView h264 = attributes.value(kH264Attribute);
    if (h264 == u"baseline")
        m_h264 = H264::Baseline;
    else if (h264 == u"main")
        m_h264 = H264::Main;
    else if (attributes.hasAttribute(kH264Attribute))
        m_note = QStringLiteral("H.264 profile '%1' not known").arg(h264);
    if (!attributes.hasAttribute(kRateAttribute))
        return;
    bool ok = false;
    const double rate = attributes.value(kRateAttribute).toDouble(&ok);
    if (ok && std::isfinite(rate) && rate > 0)
        m_maxFrameRate = rate;
    else
        m_note =
            QStringLiteral("frame rate '%1' not understood").arg(attributes.value(kRateAttribute));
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
    const Demand demand =
        demandOf(picture, frameRate, bitrate > 0 ? bitrate : EncoderCaps::defaultBitrate());
    const auto level = std::find_if(std::begin(kMpeg4Levels), std::end(kMpeg4Levels),
                                    [&](const Mpeg4Level &l) { return fits(l, demand); });
    if (level == std::end(kMpeg4Levels))
        return {"-level:v", QString::number(std::rbegin(kMpeg4Levels)->level)};
    return {"-level:v",   QString::number(level->level),
            "-maxrate:v", bits(level->maxKbps),
            "-bufsize:v", QString::number(qint64(level->vbvUnits) * kMpeg4VbvUnit)};
}
