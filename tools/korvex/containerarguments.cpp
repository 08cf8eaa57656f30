#include "containerarguments.h"

#include <QFileInfo>

#include "encodercaps.h"

ContainerArguments::ContainerArguments(const TranslationTerms &terms)
    : m_terms(terms), m_audioOnly(EncoderCaps::isAudioOnlyOutput(terms.request.output)) {}

bool ContainerArguments::choose(QString *error) {
    const JobRequest &request = m_terms.request;
    const QString wantedVideo =
        EncoderCaps::resolveEncoder(request.videoCodec, EncoderCaps::Kind::Video);
    m_muxer = EncoderCaps::muxerFor(request.output, request.format.trimmed(), wantedVideo);
    if (!m_muxer.isEmpty())
        return true;
    *error = request.format.trimmed().isEmpty()
                 ? QStringLiteral("cannot tell the output format from the name '%1'")
                       .arg(QFileInfo(request.output).fileName())
                 : QStringLiteral("unknown output format '%1'").arg(request.format);
    return false;
}

// The job goes on with what it can write; the row tells what is missing,
// which a name such as .mp4 would not.
QString ContainerArguments::lackOf(const FfmpegCommand &command) const {
    const QString kind = QFileInfo(m_terms.request.output).suffix().toUpper();
    if (!m_audioOnly && !m_terms.request.noVideo && !command.writesVideo)
        return m_terms.source.hasVideo
                   ? QStringLiteral("The output has no picture: a %1 file cannot "
                                    "carry any picture this ffmpeg can make")
                         .arg(kind)
                   : QStringLiteral("The output has no picture: the source holds "
                                    "sound only");
    if (m_terms.source.hasAudio && !command.writesAudio)
        return QStringLiteral("The output has no sound: a %1 file cannot carry any sound this "
                              "ffmpeg can make")
            .arg(kind);
    return QString();
}

QStringList ContainerArguments::outputArguments(const FfmpegCommand &command,
                                                const QString &outputPath) const {
    QStringList args;
    // Players (and Matroska's reader) take the tracks marked default; a
    // source that marks none passes that on.
    if (command.writesVideo)
        args << "-disposition:v:0"
             << "default";
    if (command.writesAudio)
        args << "-disposition:a:0"
             << "default";
    if (!m_terms.hasScript && m_terms.length > 0)
        args << "-t" << TranslationTerms::number(m_terms.length);
    // What goes before the start there (an encoder's priming) stays before
    // it: moved behind 0, it would push the whole file later and longer.
    if (EncoderCaps::keepsTimesBeforeStart(m_muxer))
        args << "-avoid_negative_ts"
             << "disabled";
    args << "-f" << m_muxer << "-y" << QStringLiteral("file:") + outputPath;
    return args;
}
