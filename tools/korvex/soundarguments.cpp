#include "soundarguments.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QVector>

#include "encodercaps.h"

using EncoderCaps::Kind;

namespace {

// The usual mixing levels of centre and surrounds into the front pair.
constexpr double kMinus3dB = M_SQRT1_2;
// Gains this large are never normalised away: one level for every encoder.
constexpr double kNoNormalising = 1e9;
// A look-ahead limiter 3 dB below full scale, which leaves lossy encoders
// room for their overshoot (AAC's reaches 2 dB); without its own make-up
// gain, and with its look-ahead taken back so that the sound stays with the
// picture.
const QString kDownmixLimiter = QStringLiteral("alimiter=limit=0.708:level=0:latency=1");
// The library works on a square matrix of its largest channel count,
// whatever the layouts: a smaller one is written past its end.
constexpr int kMatrixSide = 64;

// A layout by its name, or the usual one of that many channels.
void layoutOf(const QString &name, int channels, AVChannelLayout *layout) {
    if (name.isEmpty() || av_channel_layout_from_string(layout, name.toLatin1().constData()) < 0 ||
        layout->nb_channels != channels) {
        av_channel_layout_uninit(layout);
        av_channel_layout_default(layout, channels);
    }
}

// The rows of the standard downmix from `from` channels into the layout
// named `to` (a mono output gets the mean of the stereo pair, so that both
// carry the same level); empty when the library has no matrix for these
// layouts.
QVector<QVector<double>> downmixMatrix(const QString &layoutName, int from, const QString &toName,
                                       int to) {
    AVChannelLayout in = {};
    layoutOf(layoutName, from, &in);
    AVChannelLayout out = {};
    layoutOf(to == 1 ? QString() : toName, to == 1 ? 2 : to, &out);
    QVector<double> matrix(kMatrixSide * kMatrixSide, 0.0);
    const int built =
        from <= kMatrixSide
            ? swr_build_matrix2(&in, &out, kMinus3dB, kMinus3dB, 0.0, kNoNormalising, 1.0,
                                matrix.data(), kMatrixSide, AV_MATRIX_ENCODING_NONE, nullptr)
            : -1;
    const int rows = out.nb_channels;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (built < 0)
        return {};
    QVector<QVector<double>> gains(rows);
    for (int o = 0; o < rows; ++o)
        gains[o] = matrix.mid(o * kMatrixSide, from);
    if (to == 1) {
        QVector<double> mean(from);
        for (int i = 0; i < from; ++i)
            mean[i] = (gains[0][i] + gains[1][i]) / 2;
        gains = {mean};
    }
    return gains;
}

// Quieter than this is silence (-60 dBFS).
constexpr double kSilence = 0.001;
// The stretch over which a sample's loudness is its peak. Any will do for
// where a sound begins; a stretch of none trims everything in ffmpeg 5.1.
constexpr double kSilenceWindow = 0.001;

// The first `samples` samples less those of them that are silent from the
// start on, joined to the rest: the head is cut only where nothing is heard.
QString silentHeadCut(int samples) {
    return QStringLiteral("asplit=2[kxhead][kxrest];[kxhead]atrim=end_sample=%1,"
                          "silenceremove=start_periods=1:start_threshold=%2:detection=peak:"
                          "window=%3[kxheard];[kxrest]atrim=start_sample=%1[kxafter];"
                          "[kxheard][kxafter]concat=n=2:v=0:a=1")
        .arg(samples)
        .arg(TranslationTerms::number(kSilence), TranslationTerms::number(kSilenceWindow));
}

} // namespace

SoundArguments::SoundArguments(const TranslationTerms &terms) : m_terms(terms) {}

bool SoundArguments::plan(const QString &muxer, bool audioOnly, FfmpegCommand *command) {
    if (!m_terms.source.hasAudio)
        return false;
    const QString wanted = m_terms.request.audioCodec.trimmed();
    QString encoder = EncoderCaps::resolveEncoder(wanted, Kind::Audio);
    if (!encoder.isEmpty() &&
        !EncoderCaps::containerAccepts(muxer, encoder, Kind::Audio, audioOnly)) {
        command->notes << QStringLiteral("%1 cannot carry %2").arg(muxer, encoder);
        // AAC fits most containers that refuse the wish; else the muxer's own.
        encoder =
            EncoderCaps::containerAccepts(muxer, QStringLiteral("aac"), Kind::Audio, audioOnly)
                ? QStringLiteral("aac")
                : QString();
    }
    if (encoder.isEmpty()) {
        encoder = EncoderCaps::defaultEncoder(muxer, Kind::Audio);
        if (encoder.isEmpty())
            return false;
    }
    if (!wanted.isEmpty() && encoder != EncoderCaps::resolveEncoder(wanted, Kind::Audio))
        command->notes << QStringLiteral("audio encoder %1 used instead").arg(encoder);
    m_encoder = encoder;

    // Sample rate: the encoder's list decides; ask explicitly so that ffmpeg
    // never has to guess for a container with stricter rules.
    bool rateOk = false;
    const int askedRate = m_terms.request.sampleRate.trimmed().toInt(&rateOk);
    const int wantedRate = rateOk && askedRate > 0 ? askedRate : 0;
    const QVector<int> rates = EncoderCaps::sampleRates(encoder, muxer);
    if (!rates.isEmpty()) {
        const int base = wantedRate > 0
                             ? wantedRate
                             : (m_terms.source.sampleRate > 0 ? m_terms.source.sampleRate : 44100);
        m_sampleRate = EncoderCaps::nearest(rates, base);
        if (wantedRate > 0 && m_sampleRate != wantedRate)
            command->notes << QStringLiteral("%1 Hz is not possible with %2, %3 Hz used")
                                  .arg(wantedRate)
                                  .arg(encoder)
                                  .arg(m_sampleRate);
    } else {
        m_sampleRate = wantedRate;
    }

    bool channelsOk = false;
    const int askedChannels = m_terms.request.channels.trimmed().toInt(&channelsOk);
    const int wantedChannels =
        channelsOk && askedChannels > 0 && askedChannels <= 8 ? askedChannels : 0;
    const int most = EncoderCaps::maxChannels(encoder, muxer);
    const int effective = wantedChannels > 0 ? wantedChannels : m_terms.source.channels;
    if (most > 0 && effective > most) {
        m_channels = most;
        if (wantedChannels > 0)
            command->notes << QStringLiteral("%1 takes at most %2 channels").arg(encoder).arg(most);
    } else {
        m_channels = wantedChannels;
    }

    qint64 bitrate = m_terms.audioBitrate;
    if (bitrate == 0 && encoder == QLatin1String("libopencore_amrnb"))
        bitrate = 12200;
    if (bitrate > 0) {
        const int rateForTable = m_sampleRate > 0 ? m_sampleRate : m_terms.source.sampleRate;
        m_bitrate = EncoderCaps::audioBitrate(encoder, bitrate, rateForTable);
    }
    return true;
}

// The sound is placed against the picture first, then mixed down.
QStringList SoundArguments::filters(const QString &muxer, bool withPicture) const {
    QStringList chain;
    if (m_terms.hasScript)
        chain = scriptFilters();
    else if (withPicture)
        chain = plainFilters();
    return chain + downmixFilters() + soundStartFilters(muxer, withPicture);
}

QStringList SoundArguments::scriptFilters() const {
    QStringList chain = soundAgainstPicture(m_terms.scriptOrigin(), m_terms.source.audioOffset);
    const double delay = m_terms.script.audioDelay;
    if (delay > 0)
        chain << QStringLiteral("adelay=delays=%1:all=1").arg(qint64(std::llround(delay * 1000)));
    else if (delay < 0)
        chain << QStringLiteral("asetpts=PTS-%1/TB").arg(TranslationTerms::number(-delay));
    qint64 first = 0;
    qint64 last = -1;
    m_terms.script.keptFrames(&first, &last);
    const double fps = av_q2d(m_terms.scriptRate());
    const double start = first / fps;
    QString trim = QStringLiteral("atrim=start=%1").arg(TranslationTerms::number(start));
    if (last >= 0)
        trim += QStringLiteral(":end=%1").arg(TranslationTerms::number((last + 1) / fps));
    chain << trim;
    chain << (start > 0 ? QStringLiteral("asetpts=PTS-%1/TB").arg(TranslationTerms::number(start))
                        : QStringLiteral("asetpts=PTS"));
    return chain;
}

QStringList SoundArguments::plainFilters() const {
    const double picture = m_terms.plainPictureStart();
    const double sound = m_terms.plainSoundStart();
    if (picture < TranslationTerms::kShiftSeconds &&
        std::abs(sound - picture) < TranslationTerms::kShiftSeconds)
        return {};
    QStringList chain = soundAgainstPicture(picture, sound);
    if (sound < picture)
        chain << QStringLiteral("atrim=start=0");
    return chain;
}

// The sound moved so that the picture's first frame, which the picture steps
// put at 0, and the sound that goes with it start together. Sound that begins
// after the first picture starts with silence: many containers (AVI among
// them) ignore a stream's start time and would play it early. Sound from
// before the first picture gets negative times, for a trim to cut.
QStringList SoundArguments::soundAgainstPicture(double pictureStart, double soundStart) {
    const qint64 leadMs = std::llround((soundStart - pictureStart) * 1000);
    if (leadMs > 0)
        return {QStringLiteral("asetpts=PTS-STARTPTS"),
                QStringLiteral("adelay=delays=%1:all=1").arg(leadMs)};
    if (pictureStart > 1e-6)
        return {QStringLiteral("asetpts=PTS-%1/TB").arg(TranslationTerms::number(pictureStart))};
    return {};
}

// Fewer channels than the source has: an explicit matrix, mixed in floating
// point. Left to the encoder's sample format, ffmpeg scales the mix down for
// integer encoders only, and the same source came out 8 dB quieter in one
// format than in another.
QStringList SoundArguments::downmixFilters() const {
    const int from = m_terms.source.channels;
    const int to = m_channels;
    if (to <= 0 || from <= to)
        return {};
    // Mixed for the speakers the encoder writes, not for the library's
    // default of that count: AC-3's 5.1 has side speakers, not back ones.
    const QString layout = EncoderCaps::writtenLayout(m_encoder, to);
    const QVector<QVector<double>> gains =
        downmixMatrix(m_terms.source.channelLayout, from, layout, to);
    if (gains.isEmpty())
        return {};
    QString pan = QStringLiteral("pan=%1").arg(layout);
    for (int o = 0; o < gains.size(); ++o) {
        QStringList terms;
        for (int i = 0; i < from; ++i) {
            if (gains[o][i] != 0)
                terms << QStringLiteral("%1*c%2").arg(TranslationTerms::number(gains[o][i])).arg(i);
        }
        if (terms.isEmpty())
            terms << QStringLiteral("0*c0");
        pan += QStringLiteral("|c%1=%2").arg(o).arg(terms.join(QLatin1Char('+')));
    }
    // The standard levels add up to more than full scale where the source's
    // channels are loud together; only those moments are held down.
    return {QStringLiteral("aformat=sample_fmts=fltp"), pan, kDownmixLimiter};
}

// The sound as a player decodes it starts where the source's does. An
// encoder's delay that the file cannot place (AVI, bare streams) is taken off
// the head of the sound where the head is silent: the priming stands in for
// it. Sound from the very first sample is left whole and starts late by the
// delay, under a picture, rather than lose its first word. The sound kept
// starts at the delay, so that with the priming ahead of it nothing starts
// before 0, which in AVI would put every picture after the first a frame
// late. As much silence as the delay goes at the end, so that an encoder that
// does not empty its delay at the end (MP2) still gives the last of the
// sound. Where the decoder swallows more than the priming (WMA),
// silence goes before the source's first sample, which keeps its time, and so
// its place against the picture. Counted in samples of the encoder's rate; the
// steps before keep the source's.
QStringList SoundArguments::soundStartFilters(const QString &muxer, bool withPicture) const {
    // The encoder is opened to ask only where its answer changes the job.
    const bool placed = EncoderCaps::placesSoundStart(muxer, withPicture);
    if (placed && !EncoderCaps::decoderSwallowsHead(m_encoder))
        return {};
    const int rate = m_sampleRate > 0 ? m_sampleRate : m_terms.source.sampleRate;
    const int channels = m_channels > 0 ? m_channels : std::max(1, m_terms.source.channels);
    const int lag = EncoderCaps::decodedLag(m_encoder, rate, channels, m_bitrate);
    QStringList chain;
    if (lag < 0)
        chain << QStringLiteral("adelay=delays=%1S:all=1").arg(-lag)
              << QStringLiteral("asetpts=PTS-%1/SR/TB").arg(-lag);
    else if (lag > 0 && !placed)
        chain << silentHeadCut(lag) << QStringLiteral("asetpts=N/SR/TB+%1/SR/TB").arg(lag)
              << QStringLiteral("apad=pad_len=%1").arg(lag);
    if (!chain.isEmpty() && rate != m_terms.source.sampleRate)
        chain.prepend(QStringLiteral("aresample=%1").arg(rate));
    return chain;
}

QStringList SoundArguments::encoderArguments() const {
    QStringList args{"-c:a", m_encoder};
    if (m_bitrate > 0)
        args << "-b:a" << QString::number(m_bitrate);
    if (m_sampleRate > 0)
        args << "-ar" << QString::number(m_sampleRate);
    if (m_channels > 0)
        args << "-ac" << QString::number(m_channels);
    // Named, so that the speakers written are those mixed for.
    if (m_channels > 0 && m_terms.source.channels > m_channels)
        args << "-ch_layout" << EncoderCaps::writtenLayout(m_encoder, m_channels);
    return args;
}
