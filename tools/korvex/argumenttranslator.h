#pragma once

#include <QString>
#include <QStringList>

#include "devicelimits.h"
#include "ffmpegcommand.h"
#include "jobrequest.h"
#include "sourcefacts.h"
#include "translationterms.h"
#include "wrapperscript.h"

// Turns a job of the old vocabulary, and the wrapper script it may name, into
// the arguments of Debian's ffmpeg (5.1). The picture's part of the command
// comes from PictureArguments, the sound's from SoundArguments and the
// container's from ContainerArguments; this class reads the request, and
// joins their parts into one command around the input and the streams.
class ArgumentTranslator {
public:
    ArgumentTranslator(const JobRequest &request, const SourceFacts &source);

    // The job reads a wrapper script instead of the source itself.
    // logoInputOptions: how ffmpeg must read the script's logo picture, as
    // korvex's own open found it.
    void setScript(const WrapperScript &script, const QStringList &logoInputOptions = {});

    // The job is written for the device its profile states; without one, for
    // players that take whatever ffmpeg writes.
    void setDevice(const DeviceLimits &device);

    // sourcePath and outputPath are absolute; outputPath is where ffmpeg
    // writes (the temporary file), the request's output names the format.
    bool translate(const QString &sourcePath, const QString &outputPath, FfmpegCommand *command,
                   QString *error) const;

    // "128K", "128k", "128kbps", "128000", "1.5M" ... in bits per second; a
    // plain number below 10000 counts in kb/s, as the old option did. 0 for
    // "Auto", empty or unreadable text.
    static qint64 parseBitrate(const QString &text);

    // Seconds from "90", "90.5" or "00:01:30.5"; negative when unreadable.
    static double parseTime(const QString &text);

private:
    bool namesUnknownEncoder(QString *error) const;
    QStringList inputArguments(const QString &sourcePath, bool logo) const;
    QStringList streamArguments(const FfmpegCommand &command, const QStringList &beforeLogo,
                                const QStringList &videoChain, bool logo,
                                const QStringList &soundChain) const;
    double expectedDuration(bool video, bool audio) const;

    TranslationTerms m_terms;
};
