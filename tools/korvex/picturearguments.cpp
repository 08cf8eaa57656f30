#include "picturearguments.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/parseutils.h>
}

#include <QFileInfo>
#include <QSet>

#include "conversion/scriptpicture.h"
#include "encodercaps.h"

using EncoderCaps::Kind;

namespace {

// Woven fields are made into whole frames, one frame for each frame, before
// anything scales or drops them: scaled, the two fields smear into each other.
// Frames that say they are whole (film in an interlaced stream) stay sharp.
const QString kDeinterlaceFlagged = QStringLiteral("bwdif=mode=send_frame:deint=interlaced");
// Frames that do not say (DV among them) are all woven, in the order found.
const QString kDeinterlaceAll = QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all");

bool isUnset(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() || t.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
}

QString presetName(const JobRequest &request) {
    if (!request.presetName.trimmed().isEmpty())
        return request.presetName.trimmed();
    if (request.presetFile.trimmed().isEmpty())
        return QString();
    // "x264/libx264-veryfast.ffpreset": the file's keys are of an x264 long
    // gone; its name still says which speed was meant.
    const QString base = QFileInfo(request.presetFile.trimmed()).completeBaseName();
    const int dash = base.indexOf(QLatin1Char('-'));
    return dash < 0 ? base : base.mid(dash + 1);
}

// A crop to the legal size when only a pixel or three are too many (sharper
// than scaling), else a scale.
void appendSizeFix(QStringList *chain, QSize current, QSize legal) {
    if (current == legal)
        return;
    const int dw = current.width() - legal.width();
    const int dh = current.height() - legal.height();
    if (dw >= 0 && dh >= 0 && dw < 4 && dh < 4) {
        *chain << QStringLiteral("crop=%1:%2:%3:%4")
                      .arg(legal.width())
                      .arg(legal.height())
                      .arg(dw / 2)
                      .arg(dh / 2);
        return;
    }
    // One scale straight to the legal size rather than two in a row.
    if (!chain->isEmpty() && chain->last().startsWith(QLatin1String("scale=")))
        chain->removeLast();
    *chain << QStringLiteral("scale=%1:%2").arg(legal.width()).arg(legal.height());
}

bool isKnown(QSize size) {
    return size.width() > 0 && size.height() > 0;
}

// The nearest size the encoder makes of the picture, which the output then
// has; false when even that is larger than the encoder makes.
bool appendLegalSize(const QString &encoder, QStringList *chain, QSize size, QSize *outputSize,
                     QString *error) {
    if (!isKnown(size))
        return true;
    const QSize legal = EncoderCaps::legalFrameSize(encoder, size);
    appendSizeFix(chain, size, legal);
    const QSize largest = EncoderCaps::largestPicture(encoder);
    if (largest.isValid() &&
        (legal.width() > largest.width() || legal.height() > largest.height())) {
        *error = QStringLiteral("the picture of %1x%2 is too large for the %3 encoder, "
                                "which makes pictures of at most %4x%5")
                     .arg(legal.width())
                     .arg(legal.height())
                     .arg(encoder)
                     .arg(largest.width())
                     .arg(largest.height());
        return false;
    }
    *outputSize = legal;
    return true;
}

} // namespace

PictureArguments::PictureArguments(const TranslationTerms &terms)
    : m_terms(terms), m_colours(terms.source) {}

bool PictureArguments::plan(const QString &muxer, bool audioOnly, FfmpegCommand *command) {
    if (!m_terms.source.hasVideo || m_terms.request.noVideo || audioOnly)
        return false;
    const QString wanted = m_terms.request.videoCodec.trimmed();
    QString encoder = EncoderCaps::resolveEncoder(wanted, Kind::Video);
    if (!encoder.isEmpty() &&
        !EncoderCaps::containerAccepts(muxer, encoder, Kind::Video, audioOnly)) {
        command->notes << QStringLiteral("%1 cannot carry %2").arg(muxer, encoder);
        encoder.clear();
    }
    if (encoder.isEmpty()) {
        encoder = EncoderCaps::defaultEncoder(muxer, Kind::Video);
        if (encoder.isEmpty())
            return false;
        if (!wanted.isEmpty())
            command->notes << QStringLiteral("video encoder %1 used instead").arg(encoder);
    }
    m_encoder = encoder;

    if (!isUnset(m_terms.request.size)) {
        const QByteArray asked = m_terms.request.size.trimmed().toLatin1();
        int w = 0;
        int h = 0;
        if (av_parse_video_size(&w, &h, asked.constData()) >= 0 && w > 0 && h > 0)
            m_requestedSize = QSize(w, h);
        else
            command->notes << QStringLiteral("frame size '%1' not understood, source size kept")
                                  .arg(m_terms.request.size);
    }

    const QString preset = presetName(m_terms.request);
    if (!preset.isEmpty() && EncoderCaps::takesPreset(encoder)) {
        static const QSet<QString> speeds = {"ultrafast", "superfast", "veryfast", "faster",
                                             "fast",      "medium",    "slow",     "slower",
                                             "veryslow",  "placebo"};
        static const QSet<QString> profiles = {"baseline", "main", "high"};
        const QString lower = preset.toLower();
        if (speeds.contains(lower))
            m_preset = lower;
        else if (profiles.contains(lower))
            m_profile = lower;
        else
            command->notes
                << QStringLiteral("preset '%1' not known, encoder defaults used").arg(preset);
    }
    if (encoder == QLatin1String("libx264"))
        m_profile = m_terms.device.h264Profile(m_profile);
    return true;
}

// The picture steps of the job: for a script its crop, colour, letterbox and
// trims (the part before the logo lands in beforeLogo), then the requested
// size and what the encoder needs.
QStringList PictureArguments::filters(QStringList *beforeLogo, QSize *outputSize,
                                      QString *error) const {
    Frame frame{QSize(m_terms.source.width, m_terms.source.height),
                AVRational{m_terms.source.sarNum, m_terms.source.sarDen}};
    // The tone map comes before any step that works on the picture's levels.
    QStringList chain = fieldSteps() + m_colours.toneMapFilters(m_encoder);
    if (m_terms.hasScript) {
        chain << scriptClockSteps();
        if (isKnown(frame.size))
            chain << scriptFrameSteps(&frame);
        *beforeLogo = chain;
        chain.clear();
    } else {
        if (m_terms.plainPictureStart() >= TranslationTerms::kShiftSeconds)
            // The first picture at 0, the sound laid against it (see the sound's steps).
            chain << QStringLiteral("setpts=PTS-%1/TB")
                         .arg(TranslationTerms::number(m_terms.plainPictureStart()));
        if (!appendRequestedCrop(&chain, &frame, error))
            return {};
    }

    // Each output frame is the source frame nearest its time. Left to the
    // output's rate, ffmpeg holds every frame until it is late, and the
    // picture lags the sound by a frame or two.
    AVRational rate{0, 1};
    if (requestedRate(&rate))
        chain << QStringLiteral("fps=%1/%2").arg(rate.num).arg(rate.den);

    appendShownSize(&chain, &frame);
    if (!appendLegalSize(m_encoder, &chain, frame.size, outputSize, error))
        return {};
    m_colours.appendConversion(m_encoder, *outputSize, &chain, beforeLogo);
    return chain;
}

// Every output is written progressive.
QStringList PictureArguments::fieldSteps() const {
    switch (m_terms.source.weave) {
    case SourceFacts::Weave::None:
        // Whole frames that say they hold fields would be written so.
        if (m_terms.source.statedScan == SourceFacts::Scan::Interlaced)
            return {QStringLiteral("setfield=prog")};
        return {};
    case SourceFacts::Weave::Flagged:
        return {kDeinterlaceFlagged};
    case SourceFacts::Weave::TopFirst:
        return {kDeinterlaceAll.arg(QLatin1String("tff"))};
    case SourceFacts::Weave::BottomFirst:
        return {kDeinterlaceAll.arg(QLatin1String("bff"))};
    }
    return {};
}

// The script's frames on its own clock: counted from its first picture, at
// its rate, and only those its trims keep.
QStringList PictureArguments::scriptClockSteps() const {
    QStringList chain;
    const double origin = m_terms.scriptOrigin();
    if (origin > 1e-6)
        chain << QStringLiteral("setpts=PTS-%1/TB").arg(TranslationTerms::number(origin));
    const AVRational rate = m_terms.scriptRate();
    chain << (rate.den == 1 ? QStringLiteral("fps=%1").arg(rate.num)
                            : QStringLiteral("fps=%1/%2").arg(rate.num).arg(rate.den));
    qint64 first = 0;
    qint64 last = -1;
    m_terms.script.keptFrames(&first, &last);
    if (first > 0 || last >= 0) {
        QString trim = QStringLiteral("trim=start_frame=%1").arg(first);
        if (last >= 0)
            trim += QStringLiteral(":end_frame=%1").arg(last + 1);
        chain << trim << QStringLiteral("setpts=PTS-STARTPTS");
    }
    return chain;
}

// The script's crop, colour and letterbox, on a picture of known size.
QStringList PictureArguments::scriptFrameSteps(Frame *frame) const {
    const WrapperScript &s = m_terms.script;
    const int w = frame->size.width();
    const int h = frame->size.height();
    const int left = std::clamp(s.cropLeft, 0, w - 2);
    const int top = std::clamp(s.cropTop, 0, h - 2);
    int cw = s.cropWidth > 0 ? s.cropWidth : w - left + s.cropWidth;
    int ch = s.cropHeight > 0 ? s.cropHeight : h - top + s.cropHeight;
    cw = std::clamp(cw, 2, w - left);
    ch = std::clamp(ch, 2, h - top);
    QStringList chain;
    if (cw != w || ch != h)
        chain << QStringLiteral("crop=%1:%2:%3:%4").arg(cw).arg(ch).arg(left).arg(top);

    const bool neutral = s.saturation == 1 && s.brightness == 0 && s.contrast == 1;
    if (!neutral)
        chain << QStringLiteral("eq=contrast=%1:brightness=%2:saturation=%3")
                     .arg(TranslationTerms::number(std::clamp(s.contrast, -1000.0, 1000.0)),
                          TranslationTerms::number(std::clamp(s.brightness / 255.0, -1.0, 1.0)),
                          TranslationTerms::number(std::clamp(s.saturation, 0.0, 3.0)));
    if (s.hue != 0)
        chain << QStringLiteral("hue=h=%1").arg(TranslationTerms::number(s.hue));
    return chain + letterboxSteps(QSize(cw, ch), frame);
}

// ResizeLetterBox: the cropped picture, as it is meant to be seen, fitted
// into the output frame, the rest filled with black.
QStringList PictureArguments::letterboxSteps(QSize cropped, Frame *frame) const {
    const WrapperScript &s = m_terms.script;
    const int w = frame->size.width();
    const int h = frame->size.height();
    const int cw = cropped.width();
    const int ch = cropped.height();
    const int ow = s.outputWidth > 0 ? s.outputWidth : cw / 2 * 2;
    const int oh = s.outputHeight > 0 ? s.outputHeight : ch / 2 * 2;
    double ratio = double(cw) * m_terms.source.sarNum / (double(ch) * m_terms.source.sarDen);
    if (s.displayRatio > 0)
        ratio = s.displayRatio * (double(cw) / w) / (double(ch) / h);
    const QSize fitted = ScriptPicture::letterboxed(QSize(ow, oh), ratio);
    const int sw = fitted.width();
    const int sh = fitted.height();
    QStringList chain;
    if (sw != cw || sh != ch) {
        chain << QStringLiteral("scale=%1:%2").arg(sw).arg(sh) << QStringLiteral("setsar=1");
        frame->sar = AVRational{1, 1};
    }
    if (sw != ow || sh != oh)
        chain << QStringLiteral("pad=%1:%2:%3:%4:black")
                     .arg(ow)
                     .arg(oh)
                     .arg((ow - sw) / 2)
                     .arg((oh - sh) / 2);
    frame->size = QSize(ow, oh);
    return chain;
}

// The crop that a job without a script asks for; false when it leaves no
// picture.
bool PictureArguments::appendRequestedCrop(QStringList *chain, Frame *frame, QString *error) const {
    const JobRequest &asked = m_terms.request;
    if (!isKnown(frame->size) || (asked.cropLeft <= 0 && asked.cropTop <= 0 &&
                                  asked.cropRight <= 0 && asked.cropBottom <= 0))
        return true;
    const QSize size = frame->size;
    const int left = std::max(0, asked.cropLeft);
    const int top = std::max(0, asked.cropTop);
    const int cw = size.width() - left - std::max(0, asked.cropRight);
    const int ch = size.height() - top - std::max(0, asked.cropBottom);
    if (cw < 2 || ch < 2) {
        *error = QStringLiteral("the crop (%1, %2, %3, %4) leaves no picture of %5x%6")
                     .arg(left)
                     .arg(top)
                     .arg(asked.cropRight)
                     .arg(asked.cropBottom)
                     .arg(size.width())
                     .arg(size.height());
        return false;
    }
    *chain << QStringLiteral("crop=%1:%2:%3:%4").arg(cw).arg(ch).arg(left).arg(top);
    frame->size = QSize(cw, ch);
    return true;
}

// An asked size is the picture the user is shown: straight to the nearest
// size the encoder makes of it (a scale and a crop would leave pixels that
// are not square), with square pixels, as the old "-s" made it. Where the
// encoder cannot say its pixels' shape, they are made square.
void PictureArguments::appendShownSize(QStringList *chain, Frame *frame) const {
    if (m_requestedSize.isValid()) {
        const QSize made = EncoderCaps::legalFrameSize(m_encoder, m_requestedSize);
        if (made != frame->size) {
            *chain << QStringLiteral("scale=%1:%2").arg(made.width()).arg(made.height())
                   << QStringLiteral("setsar=1");
            frame->size = made;
            frame->sar = AVRational{1, 1};
        }
    }
    if (isKnown(frame->size) && !EncoderCaps::carriesPixelAspect(m_encoder))
        appendSquarePixels(chain, &frame->size, frame->sar);
}

// A picture whose pixels are not square, in an output that cannot say so: the
// same picture in square pixels, at the height it has, as wide as its display
// aspect (the one asked for, else its own) makes it.
void PictureArguments::appendSquarePixels(QStringList *chain, QSize *size, AVRational sar) const {
    double shape = double(size->width()) / size->height();
    AVRational aspect{0, 1};
    if (requestedAspect(&aspect))
        shape = av_q2d(aspect);
    else if (sar.num > 0 && sar.den > 0)
        shape *= av_q2d(sar);
    const int width = std::max(2, int(std::lround(size->height() * shape / 2)) * 2);
    if (width == size->width())
        return;
    if (!chain->isEmpty() && chain->last() == QLatin1String("setsar=1"))
        chain->removeLast();
    if (!chain->isEmpty() && chain->last().startsWith(QLatin1String("scale=")))
        chain->removeLast();
    *chain << QStringLiteral("scale=%1:%2").arg(width).arg(size->height())
           << QStringLiteral("setsar=1");
    size->setWidth(width);
}

QStringList PictureArguments::encoderArguments(QSize outputSize, FfmpegCommand *command) const {
    QStringList args{"-c:v", m_encoder};
    if (!m_preset.isEmpty())
        args << "-preset" << m_preset;
    if (!m_profile.isEmpty())
        args << "-profile:v" << m_profile;
    const qint64 bitrate = m_terms.videoBitrate;
    if (bitrate > 0)
        args << "-b:v" << QString::number(bitrate);
    AVRational rate{0, 1};
    AVRational asked{0, 1};
    if (!isUnset(m_terms.request.frameRate) && !askedRate(&asked))
        command->notes
            << QStringLiteral("frame rate '%1' not understood").arg(m_terms.request.frameRate);
    // The picture steps made this rate already; named here too, it is the
    // encoder's time base.
    if (requestedRate(&rate))
        args << "-r" << QStringLiteral("%1/%2").arg(rate.num).arg(rate.den);
    else if (m_terms.source.variableRate && !m_terms.hasScript)
        // Each of the source's pictures once, at its own time: left to
        // itself, ffmpeg repeats them at the stream's tick rate.
        args << "-fps_mode"
             << "vfr";
    args << m_terms.device.encoderOptions(m_encoder, outputSize, writtenRate(), bitrate);
    if (!isUnset(m_terms.request.aspect)) {
        AVRational aspect{0, 1};
        if (requestedAspect(&aspect))
            args << "-aspect" << QStringLiteral("%1:%2").arg(aspect.num).arg(aspect.den);
        else
            command->notes
                << QStringLiteral("aspect '%1' not understood").arg(m_terms.request.aspect);
    }
    const QString pixels = EncoderCaps::pixelFormat(m_encoder);
    if (!pixels.isEmpty())
        args << "-pix_fmt" << pixels;
    args << m_colours.tags(m_encoder, outputSize);
    return args;
}

bool PictureArguments::askedRate(AVRational *rate) const {
    if (isUnset(m_terms.request.frameRate) ||
        av_parse_video_rate(rate, m_terms.request.frameRate.trimmed().toLatin1().constData()) < 0 ||
        rate->num <= 0 || av_q2d(*rate) > 1000)
        return false;
    *rate = TranslationTerms::exactRate(*rate);
    return true;
}

// The rate the pictures are made at: the one asked for, or the source's own
// where that passes what the device shows, each held to the device's
// ceiling. False: the source's own pictures, as they come.
bool PictureArguments::requestedRate(AVRational *rate) const {
    const bool asked = askedRate(rate);
    const AVRational own = asked ? *rate : sourceRate();
    *rate = m_terms.device.shownRate(own);
    return asked || av_cmp_q(*rate, own) != 0;
}

AVRational PictureArguments::sourceRate() const {
    if (m_terms.hasScript)
        return m_terms.scriptRate();
    return m_terms.source.frameRate > 0
               ? TranslationTerms::exactRate(av_d2q(m_terms.source.frameRate, 1000000))
               : AVRational{0, 1};
}

// Pictures a second in the output; 0 when it cannot be told.
double PictureArguments::writtenRate() const {
    AVRational rate{0, 1};
    return requestedRate(&rate) ? av_q2d(rate) : std::max(0.0, av_q2d(sourceRate()));
}

bool PictureArguments::requestedAspect(AVRational *aspect) const {
    return !isUnset(m_terms.request.aspect) &&
           av_parse_ratio(aspect, m_terms.request.aspect.trimmed().toLatin1().constData(), 255,
                          AV_LOG_MAX_OFFSET, nullptr) >= 0 &&
           aspect->num > 0 && aspect->den > 0;
}
