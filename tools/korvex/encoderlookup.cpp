#include "encodercaps.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>
#include <QHash>
#include <QSet>

// The answers that come from the FFmpeg libraries themselves. They live in
// korvex's media module, which korvex loads only when it has to: the
// libraries pull in well over a hundred others, whose loading would weigh on
// every short job.
namespace EncoderCaps {

namespace {

const AVCodec *findEncoder(const QString &name) {
    return name.isEmpty() ? nullptr : avcodec_find_encoder_by_name(name.toLatin1().constData());
}

AVMediaType mediaType(Kind kind) {
    return kind == Kind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
}

const QHash<QString, QString> &substitutes() {
    // The encoder names that the main program's codec tables write and that
    // Debian's ffmpeg does not have, each with the encoder that takes its
    // place. Nothing else is renamed: a name outside this table that ffmpeg
    // does not know is a mistake in the job, and guessing would hide it.
    static const QHash<QString, QString> table = {
        {"libfaac", "aac"},
        {"msmpeg4v1", "msmpeg4v2"},
    };
    return table;
}

const QHash<QString, QString> &extensionMuxers() {
    static const QHash<QString, QString> table = {
        {"avi", "avi"},      {"divx", "avi"},   {"asf", "asf"},   {"wmv", "asf"},
        {"wma", "asf"},      {"mp4", "mp4"},    {"m4v", "mp4"},   {"m4a", "ipod"},
        {"mov", "mov"},      {"qt", "mov"},     {"3gp", "3gp"},   {"3g2", "3g2"},
        {"mpg", "mpeg"},     {"mpeg", "mpeg"},  {"vob", "vob"},   {"ts", "mpegts"},
        {"m2ts", "mpegts"},  {"mts", "mpegts"}, {"flv", "flv"},   {"mkv", "matroska"},
        {"mka", "matroska"}, {"webm", "webm"},  {"ogg", "ogg"},   {"ogv", "ogg"},
        {"oga", "ogg"},      {"aac", "adts"},   {"ac3", "ac3"},   {"aiff", "aiff"},
        {"aif", "aiff"},     {"amr", "amr"},    {"au", "au"},     {"flac", "flac"},
        {"mp2", "mp2"},      {"mp3", "mp3"},    {"wav", "wav"},   {"swf", "swf"},
        {"rm", "rm"},        {"dv", "dv"},      {"opus", "opus"},
    };
    return table;
}

// Muxers whose answer the libraries cannot give, or give too freely (the FLV
// table holds codecs that Flash players do not know and the muxer refuses),
// with what players accept in them.
struct Accepted {
    QSet<QString> video;
    QSet<QString> audio;
};

const QHash<QString, Accepted> &restrictedMuxers() {
    static const Accepted programStream = {{"mpeg1video", "mpeg2video", "libx264"},
                                           {"mp2", "libtwolame", "libmp3lame", "ac3"}};
    static const QHash<QString, Accepted> table = {
        {"mpeg", programStream},
        {"vob", programStream},
        {"flv", {{"flv", "libx264"}, {"libmp3lame", "aac", "adpcm_swf", "nellymoser", "libspeex"}}},
        {"swf", {{"flv", "mjpeg"}, {"libmp3lame"}}},
        {"ogg", {{"libtheora"}, {"libvorbis", "flac", "libopus", "libspeex"}}},
    };
    return table;
}

} // namespace

QString resolveEncoder(const QString &name, Kind kind) {
    const QString trimmed = name.trimmed();
    const QString mapped = substitutes().value(trimmed, trimmed);
    const AVCodec *codec = findEncoder(mapped);
    if (!codec || codec->type != mediaType(kind))
        return QString();
    // An experimental encoder needs extra switches and makes poor files.
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        return QString();
    return mapped;
}

namespace {

// A muxer that opens files of its own (segments, playlists, numbered
// pictures, tee outputs) writes beside or instead of the one output that a
// job checks and renames, and may land on any name: no job is given one.
QString singleFileMuxer(const AVOutputFormat *format) {
    return format && !(format->flags & AVFMT_NOFILE) ? QString::fromLatin1(format->name)
                                                     : QString();
}

} // namespace

QString muxerFor(const QString &outputPath, const QString &formatOption,
                 const QString &videoEncoder) {
    if (!formatOption.isEmpty())
        return singleFileMuxer(
            av_guess_format(formatOption.toLatin1().constData(), nullptr, nullptr));
    const QString suffix = QFileInfo(outputPath).suffix().toLower();
    QString muxer = extensionMuxers().value(suffix);
    // MPEG-2 pictures belong in an MPEG-2 program stream.
    if (muxer == QLatin1String("mpeg") && videoEncoder == QLatin1String("mpeg2video"))
        muxer = QStringLiteral("vob");
    if (!muxer.isEmpty())
        return muxer;
    if (suffix.isEmpty())
        return QString();
    const QByteArray probeName = "x." + suffix.toLatin1();
    return singleFileMuxer(av_guess_format(nullptr, probeName.constData(), nullptr));
}

bool containerAccepts(const QString &muxer, const QString &encoder, Kind kind,
                      bool audioOnlyOutput) {
    if (kind == Kind::Video && audioOnlyOutput)
        return false;
    const AVOutputFormat *format = av_guess_format(muxer.toLatin1().constData(), nullptr, nullptr);
    const AVCodec *codec = findEncoder(encoder);
    if (!format || !codec)
        return false;
    const auto restricted = restrictedMuxers().constFind(muxer);
    if (restricted != restrictedMuxers().constEnd())
        return (kind == Kind::Video ? restricted->video : restricted->audio).contains(encoder);
    const int answer = avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL);
    if (answer >= 0)
        return answer == 1;
    // No table to ask: a sound-only file takes its own codec only, other
    // containers are trusted with what the profile chose.
    if (kind == Kind::Audio && audioOnlyOutput)
        return codec->id == format->audio_codec;
    return true;
}

QString defaultEncoder(const QString &muxer, Kind kind) {
    const AVOutputFormat *format = av_guess_format(muxer.toLatin1().constData(), nullptr, nullptr);
    if (!format)
        return QString();
    const AVCodecID id = kind == Kind::Video ? format->video_codec : format->audio_codec;
    if (id == AV_CODEC_ID_NONE)
        return QString();
    const AVCodec *codec = avcodec_find_encoder(id);
    if (!codec)
        return QString();
    return resolveEncoder(QString::fromLatin1(codec->name), kind);
}

QVector<int> sampleRates(const QString &encoder, const QString &muxer) {
    QVector<int> rates;
    if (const AVCodec *codec = findEncoder(encoder)) {
        for (const int *r = codec->supported_samplerates; r && *r; ++r)
            rates.append(*r);
    }
    // Limits these encoders check only when they are opened.
    if (encoder == QLatin1String("libopencore_amrnb"))
        rates = {8000};
    else if (encoder == QLatin1String("libvo_amrwbenc"))
        rates = {16000};
    if (rates.isEmpty() && encoder.startsWith(QLatin1String("wmav")))
        rates = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    // Flash players only know these three rates for everything but AAC.
    if (muxer == QLatin1String("flv") && encoder != QLatin1String("aac")) {
        const QVector<int> flash = {44100, 22050, 11025};
        if (rates.isEmpty())
            return flash;
        QVector<int> both;
        for (int r : rates) {
            if (flash.contains(r))
                both.append(r);
        }
        return both.isEmpty() ? flash : both;
    }
    return rates;
}

namespace {

struct EncoderFree {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};

} // namespace

int decodedLag(const QString &encoder, int sampleRate, int channels, qint64 bitrate) {
    const AVCodec *codec = findEncoder(encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO || sampleRate <= 0 || channels <= 0)
        return 0;
    // The delay is the encoder's own answer, as it is opened for the job.
    std::unique_ptr<AVCodecContext, EncoderFree> context(avcodec_alloc_context3(codec));
    if (!context)
        return 0;
    context->sample_rate = sampleRate;
    context->time_base = AVRational{1, sampleRate};
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&context->ch_layout, channels);
    if (bitrate > 0)
        context->bit_rate = bitrate;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return 0;
    int lag = context->initial_padding;
    if (decoderSwallowsHead(encoder))
        lag -= 2 * context->frame_size;
    return lag;
}

bool decoderSwallowsHead(const QString &encoder) {
    // ffmpeg's WMA decoder gives no sound for the frame that holds the
    // priming, nor for the one after it: a frame of the source is lost.
    const AVCodec *codec = findEncoder(encoder);
    return codec && (codec->id == AV_CODEC_ID_WMAV1 || codec->id == AV_CODEC_ID_WMAV2);
}

bool placesSoundStart(const QString &muxer, bool withPicture) {
    // Edit lists (the MP4 family), the LAME header (MP3) and granule
    // positions (Ogg) leave the encoder's delay out of what is heard.
    static const QSet<QString> skipsPriming = {"mp4", "mov", "3gp", "3g2", "ipod",
                                               "psp", "mp3", "ogg", "oga", "opus"};
    if (skipsPriming.contains(muxer))
        return true;
    // AVI starts every stream at 0, and bare streams have no timestamps.
    const AVOutputFormat *format = av_guess_format(muxer.toLatin1().constData(), nullptr, nullptr);
    if (!format || muxer == QLatin1String("avi") || (format->flags & AVFMT_NOTIMESTAMPS))
        return false;
    // Other containers start the sound before the picture by the delay;
    // without a picture a player starts with the first sample it decodes.
    return withPicture;
}

int maxChannels(const QString &encoder, const QString &muxer) {
    int most = 0;
    if (encoder == QLatin1String("libopencore_amrnb") ||
        encoder == QLatin1String("libvo_amrwbenc")) {
        most = 1;
    } else if (encoder.startsWith(QLatin1String("wmav")) || encoder == QLatin1String("adpcm_ms") ||
               encoder == QLatin1String("adpcm_ima_wav")) {
        most = 2;
    } else if (const AVCodec *codec = findEncoder(encoder)) {
        for (const AVChannelLayout *l = codec->ch_layouts; l && l->nb_channels; ++l)
            most = std::max(most, l->nb_channels);
    }
    if (muxer == QLatin1String("flv") && (most == 0 || most > 2))
        most = 2;
    return most;
}

QString writtenLayout(const QString &encoder, int channels) {
    // An encoder that lists its layouts gets the first of them with that
    // many channels, as ffmpeg chooses it; any other the usual layout.
    AVChannelLayout usual = {};
    av_channel_layout_default(&usual, channels);
    const AVChannelLayout *chosen = &usual;
    const AVCodec *codec = findEncoder(encoder);
    for (const AVChannelLayout *l = codec ? codec->ch_layouts : nullptr; l && l->nb_channels; ++l) {
        if (l->nb_channels == channels) {
            chosen = l;
            break;
        }
    }
    char name[64] = {};
    av_channel_layout_describe(chosen, name, sizeof name);
    av_channel_layout_uninit(&usual);
    return QString::fromLatin1(name);
}

bool writesEightBits(const QString &encoder) {
    if (!pixelFormat(encoder).isEmpty())
        return true; // every format named there is of 8 bits
    const AVCodec *codec = findEncoder(encoder);
    if (!codec || !codec->pix_fmts)
        return false;
    for (const AVPixelFormat *f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(*f);
        if (d && d->comp[0].depth > 8)
            return false;
    }
    return true;
}

bool ownRateControl(const QString &encoder) {
    // Those encoders, and only those, share the rate control's options.
    const AVCodec *codec = findEncoder(encoder);
    return codec && codec->priv_class &&
           av_opt_find(const_cast<AVClass **>(&codec->priv_class), "rc_eq", nullptr, 0,
                       AV_OPT_SEARCH_FAKE_OBJ);
}
bool writesRgb(const QString &encoder) {
    if (!pixelFormat(encoder).isEmpty())
        return false;
    const AVCodec *codec = findEncoder(encoder);
    if (!codec || !codec->pix_fmts)
        return false;
    const AVPixFmtDescriptor *first = av_pix_fmt_desc_get(codec->pix_fmts[0]);
    return first && (first->flags & AV_PIX_FMT_FLAG_RGB);
}

qint64 defaultBitrate() {
    const AVClass *context = avcodec_get_class();
    const AVOption *option = av_opt_find(&context, "b", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    return option ? option->default_val.i64 : 0;
}

} // namespace EncoderCaps
