/*
 * Checks an ffmpeg command built by the argument translator against fixed rules, and supplies the
 * fixed source and device the fuzz targets translate against. checkFfmpegCommand walks the
 * argument list once. Bare flags are skipped, each value option consumes the word after it, and
 * every other word counts as positional. The walk collects the inputs, the -f muxer and the filter
 * graphs, and checkGraph reduces each graph to filter names. The collected pieces are then
 * compared with the source and output paths, the planned muxer and libavformat's muxer table, and
 * each rule goes through require.
 */
#include "commandcheck.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QRegularExpression>
#include <QSet>

#include "fuzzcheck.h"

namespace {

// Inputs and the output are compared as this prefix plus a path, so a bare path or any other
// protocol fails those comparisons.
const QString kFile = QStringLiteral("file:");

// Options that take the next argument as their value, so a value beginning with a dash is never
// read as an option. A dashed word found in neither set fails the check.
const QSet<QString> &valueOptions() {
    static const QSet<QString> options = {"-loglevel",
                                          "-ss",
                                          "-i",
                                          "-filter_complex",
                                          "-map",
                                          "-vf",
                                          "-c:v",
                                          "-preset",
                                          "-profile:v",
                                          "-b:v",
                                          "-r",
                                          "-aspect",
                                          "-pix_fmt",
                                          "-threads",
                                          "-c:a",
                                          "-b:a",
                                          "-ar",
                                          "-ac",
                                          "-t",
                                          "-f",
                                          "-af",
                                          "-ch_layout",
                                          "-disposition:v:0",
                                          "-disposition:a:0",
                                          "-color_primaries",
                                          "-color_trc",
                                          "-colorspace",
                                          "-color_range",
                                          "-level:v",
                                          "-maxrate:v",
                                          "-bufsize:v",
                                          "-bt:v",
                                          "-fps_mode",
                                          "-avoid_negative_ts"};
    return options;
}

const QSet<QString> &flagOptions() {
    static const QSet<QString> flags = {"-hide_banner", "-nostdin", "-stats", "-y"};
    return flags;
}

// The only filter names a graph may use; checkGraph fails on any other.
const QSet<QString> &knownFilters() {
    static const QSet<QString> filters = {
        "setpts",  "fps",      "trim",       "crop",    "eq",     "hue",          "scale",
        "setsar",  "pad",      "overlay",    "asetpts", "adelay", "atrim",        "aformat",
        "pan",     "alimiter", "aresample",  "apad",    "bwdif",  "zscale",       "format",
        "tonemap", "setfield", "colorspace", "asplit",  "concat", "silenceremove"};
    return filters;
}

void checkGraph(const QString &graph) {
    // Labels become commas, so "[0:v]scale=320:240[v]" turns into ",scale=320:240,". Splitting
    // with SkipEmptyParts then leaves "scale=320:240", and the text before '=' gives the name
    // "scale".
    static const QRegularExpression label(QStringLiteral("\\[[^\\]]*\\]"));
    QString plain = graph;
    plain.replace(label, QStringLiteral(","));
    for (const QString &chain : plain.split(QLatin1Char(';'))) {
        for (const QString &step : chain.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = step.section(QLatin1Char('='), 0, 0);
            require(knownFilters().contains(name), "a filter outside korvex's set", graph);
        }
    }
    // Matched case-insensitively anywhere in the graph text, labels and option values included.
    static const QRegularExpression notFinite(QStringLiteral("inf|nan"),
                                              QRegularExpression::CaseInsensitiveOption);
    require(!graph.contains(notFinite), "a filter value that is not a finite number", graph);
}

} // namespace

void checkFfmpegCommand(const FfmpegCommand &command, const QString &sourcePath,
                        const QString &outputPath) {
    const QStringList &args = command.arguments;
    const QString output = kFile + outputPath;
    QStringList inputs;
    QStringList positional;
    QString muxer;
    for (int i = 0; i < args.size(); ++i) {
        const QString &word = args.at(i);
        if (flagOptions().contains(word))
            continue;
        if (!valueOptions().contains(word)) {
            require(!word.startsWith(QLatin1Char('-')), "an option korvex never gives",
                    args.join(QLatin1Char(' ')));
            positional << word;
            continue;
        }
        // An option given as the last word fails here rather than reading past the end of the
        // list.
        require(i + 1 < args.size(), "an option without its value", args.join(QLatin1Char(' ')));
        // Advancing i here means the value is never looked at again as an option or a positional
        // word.
        const QString &value = args.at(++i);
        if (word == QLatin1String("-i"))
            inputs << value;
        else if (word == QLatin1String("-f"))
            muxer = value;
        else if (word == QLatin1String("-vf") || word == QLatin1String("-af") ||
                 word == QLatin1String("-filter_complex"))
            checkGraph(value);
    }

    const QString all = args.join(QLatin1Char(' '));
    // Exactly one positional word is allowed, the output, and it must also be the last argument. A
    // second output path would add a second positional word and fail.
    require(positional == QStringList{output} && args.last() == output,
            "ffmpeg writes something besides the temporary output", all);
    // Only the first -i must be the source; later inputs may be other files, but all must use the
    // file prefix and none may be the output.
    require(!inputs.isEmpty() && inputs.first() == kFile + sourcePath,
            "the first input is not the source", all);
    for (const QString &input : inputs) {
        require(input.startsWith(kFile), "an input read through another protocol", all);
        require(input != output, "the output is one of the inputs", all);
    }
    // With no -f, muxer stays empty and must then match an empty planned muxer.
    require(muxer == command.muxer, "the muxer differs from the one planned", all);
    const AVOutputFormat *format = av_guess_format(muxer.toLatin1().constData(), nullptr, nullptr);
    // The returned format's own name must equal the given text, not merely be a format
    // av_guess_format resolves that text to.
    require(format && QString::fromLatin1(format->name) == muxer, "an unknown muxer", all);
    // Such muxers open files of their own (segments, playlists, numbered
    // pictures, tee outputs) instead of writing the one they are given.
    require(!(format->flags & AVFMT_NOFILE), "a muxer that writes files of its own", all);
    require(std::isfinite(command.expectedDuration), "an expected duration that is not finite",
            all);
}

// The limits come from an inline profile, so no profile file is read.
DeviceLimits handheldDevice() {
    return DeviceLimits::fromProfile(
        QByteArrayLiteral("<profile><device h264=\"baseline\" max_frame_rate=\"30\"/></profile>"));
}

// Video is stream 0 and audio stream 1, each lasting the full 12 seconds.
SourceFacts twelveSecondClip() {
    SourceFacts source;
    source.hasVideo = true;
    source.hasAudio = true;
    source.videoIndex = 0;
    source.audioIndex = 1;
    source.width = 320;
    source.height = 240;
    source.sampleRate = 44100;
    source.channels = 2;
    source.duration = 12;
    source.videoDuration = 12;
    source.audioDuration = 12;
    return source;
}
