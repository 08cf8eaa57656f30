/*
 * Turns a job request and what is known of its source into one ffmpeg command line. The request's
 * times and bitrates are parsed once, in the constructor, into shared terms. Those terms are read
 * by the container, picture and sound parts, which translate() builds and calls in a fixed order.
 * The container's muxer is chosen first, because both stream parts plan against it. The arguments
 * are then laid out as inputs, stream mapping and filters, video encoder, threads, audio encoder
 * and output, and the expected output duration is computed last.
 */
#include "argumenttranslator.h"

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/parseutils.h>
}

#include <QFileInfo>
#include <QRegularExpression>

#include "containerarguments.h"
#include "encodercaps.h"
#include "picturearguments.h"
#include "soundarguments.h"

using EncoderCaps::Kind;

// Unreadable times become -1 and unreadable bitrates 0, so the other parts test "> 0" to mean
// "asked for".
ArgumentTranslator::ArgumentTranslator(const JobRequest &request, const SourceFacts &source) {
    m_terms.request = request;
    m_terms.source = source;
    m_terms.seek = parseTime(request.seek);
    m_terms.length = parseTime(request.length);
    m_terms.videoBitrate = parseBitrate(request.videoBitrate);
    m_terms.audioBitrate = parseBitrate(request.audioBitrate);
}

void ArgumentTranslator::setDevice(const DeviceLimits &device) {
    m_terms.device = device;
}

void ArgumentTranslator::setScript(const WrapperScript &script,
                                   const QStringList &logoInputOptions) {
    m_terms.hasScript = true;
    m_terms.script = script;
    m_terms.logoInputOptions = logoInputOptions;
}

qint64 ArgumentTranslator::parseBitrate(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([kKmM]?)\\s*(?:b(?:its?)?(?:ps|/s)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return 0;
    double value = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    // Worked cases: "1.5M" gives 1500000, "128k" gives 128000, "128" gives 128000 as kb/s, and
    // "128000" stays 128000 because it is not below 10000.
    if (unit == QLatin1String("k"))
        value *= 1000;
    else if (unit == QLatin1String("m"))
        value *= 1000000;
    else if (value < 10000)
        value *= 1000;
    // Anything rounding below one bit per second reads as unset: "0.0004" becomes 0.4 and so gives
    // 0.
    return value >= 1 ? qint64(std::llround(value)) : 0;
}

double ArgumentTranslator::parseTime(const QString &text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return -1;
    int64_t us = 0;
    // The last argument makes ffmpeg read the text as a duration, not a date. A negative result
    // such as "-5" is rejected like an unreadable one, so "00:01:30.5" gives 90.5 but "-5" gives
    // -1.
    if (av_parse_time(&us, bytes.constData(), 1) < 0 || us < 0)
        return -1;
    return double(us) / 1e6;
}

bool ArgumentTranslator::translate(const QString &sourcePath, const QString &outputPath,
                                   FfmpegCommand *command, QString *error) const {
    *command = FfmpegCommand();
    // The encoder names are checked before the container, so an unknown encoder is the error
    // reported even when the format is also unknown.
    if (namesUnknownEncoder(error))
        return false;
    ContainerArguments container(m_terms);
    if (!container.choose(error))
        return false;
    const QString muxer = container.muxer();
    command->muxer = muxer;
    // Said of every job: the installation is not as it was made.
    if (!m_terms.device.note().isEmpty())
        command->notes << m_terms.device.note();

    PictureArguments picture(m_terms);
    SoundArguments sound(m_terms);
    // Video is planned before audio. Each plan reports whether its stream is written, and both see
    // whether the output's name stands for sound only.
    command->writesVideo = picture.plan(muxer, container.audioOnly(), command);
    command->writesAudio = sound.plan(muxer, container.audioOnly(), command);
    if (!command->writesVideo && !command->writesAudio) {
        *error = QStringLiteral("the source has nothing that a %1 file can hold")
                     .arg(QFileInfo(m_terms.request.output).suffix().toUpper());
        return false;
    }
    // This must come after both plans, since what the output lacks depends on which streams they
    // kept.
    command->lack = container.lackOf(*command);

    QStringList beforeLogo;
    QStringList videoChain;
    QSize outputSize;
    if (command->writesVideo) {
        videoChain = picture.filters(&beforeLogo, &outputSize, error);
        // Failure is read from *error becoming non-empty, so the string must be empty when this
        // point is reached.
        if (!error->isEmpty())
            return false;
    }

    if (m_terms.hasScript && (m_terms.seek > 0 || m_terms.length > 0))
        command->notes << QStringLiteral("-ss and -t do not apply to a script: its trims decide");

    QStringList &args = command->arguments;
    // The logo becomes a second input only for a script job that writes video and names a logo
    // file.
    const bool logo =
        m_terms.hasScript && command->writesVideo && !m_terms.script.logoPath.isEmpty();
    args << inputArguments(sourcePath, logo);
    const QStringList soundChain =
        command->writesAudio ? sound.filters(muxer, command->writesVideo) : QStringList();
    args << streamArguments(*command, beforeLogo, videoChain, logo, soundChain);
    if (command->writesVideo)
        args << picture.encoderArguments(outputSize, command);
    bool threadsOk = false;
    // A thread count is passed only when the text is a whole number from 0 to 64; "auto" or "100"
    // adds no -threads at all.
    const int threads = m_terms.request.threads.trimmed().toInt(&threadsOk);
    if (threadsOk && threads >= 0 && threads <= 64)
        args << "-threads" << QString::number(threads);
    if (command->writesAudio)
        args << sound.encoderArguments();
    args << container.outputArguments(*command, outputPath);

    command->expectedDuration = expectedDuration(command->writesVideo, command->writesAudio);
    return true;
}

// An encoder name that this ffmpeg lacks: another encoder in its place would
// give the user a file other than the one asked for, with nothing to say so.
bool ArgumentTranslator::namesUnknownEncoder(QString *error) const {
    // Video is checked before audio and only the first unknown name is reported; an empty name is
    // not checked.
    for (const auto &[wanted, kind] :
         {std::pair(m_terms.request.videoCodec.trimmed(), Kind::Video),
          std::pair(m_terms.request.audioCodec.trimmed(), Kind::Audio)}) {
        if (!wanted.isEmpty() && EncoderCaps::resolveEncoder(wanted, kind).isEmpty()) {
            *error =
                QStringLiteral("this ffmpeg has no %1 encoder '%2'")
                    .arg(kind == Kind::Video ? QStringLiteral("video") : QStringLiteral("audio"),
                         wanted);
            return true;
        }
    }
    return false;
}

// ffmpeg's own options, and what it reads.
QStringList ArgumentTranslator::inputArguments(const QString &sourcePath, bool logo) const {
    QStringList args{"-hide_banner", "-nostdin", "-loglevel", "level+info", "-stats"};
    const double seek = m_terms.seek;
    // Placed before -i, so it seeks the input. A script job never gets it, since its trims already
    // pick the frames.
    if (!m_terms.hasScript && seek > 0)
        args << "-ss" << TranslationTerms::number(seek);
    // A source URL, when set, replaces the path. The "file:" prefix keeps ffmpeg from reading a
    // colon in the path as a protocol name.
    args << m_terms.source.inputOptions << "-i"
         << (m_terms.source.inputUrl.isEmpty() ? QStringLiteral("file:") + sourcePath
                                               : m_terms.source.inputUrl);
    // The logo is the second input, index 1, which the overlay's "[1:v]" in streamArguments relies
    // on.
    if (logo)
        args << m_terms.logoInputOptions << "-i"
             << QStringLiteral("file:") + m_terms.script.logoPath;
    return args;
}

// Which streams go out and through which steps: a script's graph, or the
// plain job's chains.
QStringList ArgumentTranslator::streamArguments(const FfmpegCommand &command,
                                                const QStringList &beforeLogo,
                                                const QStringList &videoChain, bool logo,
                                                const QStringList &soundChain) const {
    QStringList args;
    if (m_terms.hasScript) {
        QStringList graph;
        if (command.writesVideo) {
            const QString in = QStringLiteral("[0:%1]").arg(m_terms.source.videoIndex);
            if (logo) {
                // The logo picture lies over the frame's top-left corner at
                // its own size; its transparency is kept.
                graph << in + beforeLogo.join(QLatin1Char(',')) + QStringLiteral("[base]");
                // With a chain after the logo, the pictures are overlaid first and then go through
                // that chain, e.g. "[base][1:v]overlay=0:0,scale=640:-2[vout]".
                QString over = QStringLiteral("[base][1:v]overlay=0:0");
                if (!videoChain.isEmpty())
                    over += QLatin1Char(',') + videoChain.join(QLatin1Char(','));
                graph << over + QStringLiteral("[vout]");
            } else {
                graph << in + (beforeLogo + videoChain).join(QLatin1Char(',')) +
                             QStringLiteral("[vout]");
            }
        }
        if (command.writesAudio)
            graph << QStringLiteral("[0:%1]").arg(m_terms.source.audioIndex) +
                         soundChain.join(QLatin1Char(',')) + QStringLiteral("[aout]");
        // The video and audio parts are joined with ';' into one graph, and each labelled output
        // is then mapped by its label.
        args << "-filter_complex" << graph.join(QLatin1Char(';'));
        if (command.writesVideo)
            args << "-map"
                 << "[vout]";
        if (command.writesAudio)
            args << "-map"
                 << "[aout]";
        return args;
    }
    if (command.writesVideo) {
        args << "-map" << QStringLiteral("0:%1").arg(m_terms.source.videoIndex);
        // A plain job maps streams by their index in input 0 and adds -vf or -af only when the
        // chain has steps.
        if (!videoChain.isEmpty())
            args << "-vf" << videoChain.join(QLatin1Char(','));
    }
    if (command.writesAudio) {
        args << "-map" << QStringLiteral("0:%1").arg(m_terms.source.audioIndex);
        if (!soundChain.isEmpty())
            args << "-af" << soundChain.join(QLatin1Char(','));
    }
    return args;
}

double ArgumentTranslator::expectedDuration(bool video, bool audio) const {
    // Where the written streams end on the clock of ffmpeg's input, which
    // starts at the file's start; a stream of unknown length ends with the
    // file.
    const auto end = [this](double offset, double length) {
        return length > 0 ? offset + length : m_terms.source.duration;
    };
    // Starting at -1 with no stream written leaves base negative, so the result is -1, meaning
    // unknown.
    double streamsEnd = -1;
    if (video)
        streamsEnd =
            std::max(streamsEnd, end(m_terms.source.videoOffset, m_terms.source.videoDuration));
    if (audio)
        streamsEnd =
            std::max(streamsEnd, end(m_terms.source.audioOffset, m_terms.source.audioDuration));
    // The output starts with the first picture; sound from before it is left
    // out (see the sound's steps).
    const double outputStart = video ? m_terms.source.videoOffset : m_terms.source.audioOffset;
    // Worked case: video from 0.5 for 10 s and audio from 0 for 10.2 s end at 10.5. The base is
    // then 10.5 - 0.5 = 10.
    double base = streamsEnd - outputStart;
    if (base <= 0)
        return -1;
    // Script case: frames 24 to 47 at 24 fps give start 1 and end min(base, 2), so 1 second. A
    // last frame of -1 runs the output to the base.
    if (m_terms.hasScript) {
        qint64 first = 0;
        qint64 last = -1;
        m_terms.script.keptFrames(&first, &last);
        const double fps = av_q2d(m_terms.scriptRate());
        const double start = first / fps;
        const double end = last >= 0 ? std::min(base, (last + 1) / fps) : base;
        return std::max(0.0, end - start);
    }
    const double seek = m_terms.seek;
    // The seek only shortens the output when it lies past the first picture. With the worked
    // numbers, seek 3 gives 10.5 - 3 = 7.5, and a length of 5 then caps it at 5.
    if (seek > 0)
        base = streamsEnd - std::max(outputStart, seek);
    const double length = m_terms.length;
    if (length > 0)
        base = std::min(base, length);
    return std::max(0.0, base);
}
