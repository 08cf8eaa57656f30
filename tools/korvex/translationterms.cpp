#include "translationterms.h"

#include <algorithm>
#include <cmath>

namespace {

// How near a rate must lie to N × 1000/1001 to be taken for it.
constexpr double kNtscTolerance = 0.002;

} // namespace

// A script counts its frames from the source's first picture (from its first
// sound when it has no picture), and lays the sound against that picture.
// Where that lies on the clock of ffmpeg's input, which already starts at the
// file's start time.
double TranslationTerms::scriptOrigin() const {
    return source.hasVideo ? source.videoOffset : source.audioOffset;
}

AVRational TranslationTerms::scriptRate() const {
    return exactRate(av_d2q(script.frameRate, 1000000));
}

// Where picture and sound begin on ffmpeg's clock of a job without a script:
// it counts from the file's start, and from the seek point after a seek,
// before which nothing is kept.
double TranslationTerms::plainPictureStart() const {
    return std::max(0.0, source.videoOffset - std::max(0.0, seek));
}

double TranslationTerms::plainSoundStart() const {
    return std::max(0.0, source.audioOffset - std::max(0.0, seek));
}

// "29.97", "23.976", "59.94" are the NTSC rates N × 1000/1001 in short. Taken
// as written (2997/100), the output's frame times miss the source's: from
// 59.94, two pictures in three showed the next source picture, 1/60 s early.
AVRational TranslationTerms::exactRate(AVRational rate) {
    const double value = av_q2d(rate);
    const double whole = std::round(value * 1.001);
    if (whole >= 1 && whole <= 1000 && std::abs(value * 1.001 - whole) < kNtscTolerance &&
        std::abs(value - std::round(value)) > kNtscTolerance)
        return AVRational{int(whole) * 1000, 1001};
    return rate;
}

QString TranslationTerms::number(double value) {
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
