#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <QString>
#include <QStringList>

#include "devicelimits.h"
#include "jobrequest.h"
#include "sourcefacts.h"
#include "wrapperscript.h"

// What the translation of one job works from: the request, the source's
// facts, the device the job is written for and the wrapper script it may
// read through, with the request's times and bitrates read. Also where
// picture and sound start on the clock of ffmpeg's filters, which the
// picture's steps and the sound's both go by.
struct TranslationTerms {
    JobRequest request;
    SourceFacts source;
    DeviceLimits device;
    bool hasScript = false;
    WrapperScript script;
    // How ffmpeg must read the script's logo picture, as korvex's own open
    // found it.
    QStringList logoInputOptions;
    // "-ss" and "-t" in seconds; negative when not given or unreadable.
    double seek = -1;
    double length = -1;
    // "-b" and "-ab" in bits per second; 0 for none.
    qint64 videoBitrate = 0;
    qint64 audioBitrate = 0;

    // Offsets below half a millisecond are rounding, not a late start.
    static constexpr double kShiftSeconds = 0.0005;

    // Where the script's first frame lies on the clock of ffmpeg's input.
    double scriptOrigin() const;
    // The script's frame rate, NTSC's rates made exact.
    AVRational scriptRate() const;
    // Where picture and sound begin on ffmpeg's clock of a job without a
    // script.
    double plainPictureStart() const;
    double plainSoundStart() const;

    // "29.97", "23.976", "59.94" made the NTSC rates they stand for.
    static AVRational exactRate(AVRational rate);
    // Numbers for ffmpeg in the C locale, without needless zeros.
    static QString number(double value);
};
