#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <QSize>
#include <QString>
#include <QStringList>

#include "devicelimits.h"
#include "ffmpegcommand.h"
#include "jobrequest.h"
#include "sourcefacts.h"
#include "wrapperscript.h"

// Turns a job of the old vocabulary, and the wrapper script it may name, into
// the arguments of Debian's ffmpeg (5.1).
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
    struct VideoPlan;
    struct AudioPlan;

    bool namesUnknownEncoder(QString *error) const;
    QString lackOf(const FfmpegCommand &command, bool audioOnly) const;
    QStringList inputArguments(const QString &sourcePath, bool logo) const;
    QStringList streamArguments(const FfmpegCommand &command, const QStringList &beforeLogo,
                                const QStringList &videoChain, bool logo,
                                const QStringList &soundEnd) const;
    QStringList videoArguments(const VideoPlan &plan, QSize outputSize,
                               FfmpegCommand *command) const;
    QStringList audioArguments(const AudioPlan &plan) const;
    bool planVideo(const QString &muxer, bool audioOnly, VideoPlan *plan,
                   FfmpegCommand *command) const;
    bool planAudio(const QString &muxer, bool audioOnly, AudioPlan *plan,
                   FfmpegCommand *command) const;
    struct Colours;

    // The picture as the steps so far have made it.
    struct Frame {
        QSize size;
        AVRational sar;
    };

    // outputSize: the picture the encoder gets; invalid when it cannot be told.
    QStringList videoFilters(const VideoPlan &plan, QStringList *beforeLogo, QSize *outputSize,
                             QString *error) const;
    QStringList fieldSteps() const;
    QStringList scriptClockSteps() const;
    QStringList scriptFrameSteps(Frame *frame) const;
    QStringList letterboxSteps(QSize cropped, Frame *frame) const;
    bool appendRequestedCrop(QStringList *chain, Frame *frame, QString *error) const;
    void appendShownSize(const VideoPlan &plan, QStringList *chain, Frame *frame) const;
    void appendColourSteps(const QString &encoder, QSize outputSize, QStringList *chain,
                           QStringList *beforeLogo) const;
    Colours colours(const QString &encoder, QSize outputSize) const;
    static void appendColourConversion(QStringList *chain, const Colours &colours,
                                       bool beforeScale);
    static QStringList colourTags(const Colours &colours);
    QStringList audioFilters() const;
    QStringList downmixFilters(const AudioPlan &plan) const;
    QStringList plainAudioFilters() const;
    QStringList soundStartFilters(const AudioPlan &plan, const QString &muxer,
                                  bool withPicture) const;
    static QStringList soundAgainstPicture(double pictureStart, double soundStart);
    double scriptOrigin() const;
    double plainPictureStart() const;
    double plainSoundStart() const;
    bool askedRate(AVRational *rate) const;
    bool requestedRate(AVRational *rate) const;
    AVRational sourceRate() const;
    double writtenRate() const;
    static AVRational exactRate(AVRational rate);
    AVRational scriptRate() const;
    QStringList toneMapFilters(const QString &encoder) const;
    bool writesHdrAsSdr(const QString &encoder) const;
    bool requestedAspect(AVRational *aspect) const;
    void appendSquarePixels(QStringList *chain, QSize *size, AVRational sar) const;
    double expectedDuration(bool video, bool audio) const;

    JobRequest m_request;
    SourceFacts m_source;
    DeviceLimits m_device;
    bool m_hasScript = false;
    WrapperScript m_script;
    QStringList m_logoInputOptions;
};
