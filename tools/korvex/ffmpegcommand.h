#pragma once

#include <QString>
#include <QStringList>

// The ffmpeg command line for one job and what its result must look like.
struct FfmpegCommand {
    QStringList arguments; // without the program name
    QString muxer;
    bool writesVideo = false;
    bool writesAudio = false;
    double expectedDuration = -1; // seconds; negative when it cannot be told
    QStringList notes;            // choices made in place of the request, for the log
    // What the finished output lacks of what its format stands for, in one
    // line for the user; empty when it holds what was asked.
    QString lack;
};
