#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <QSize>
#include <QString>
#include <QStringList>

#include "jobrequest.h"

// What the player a job is written for takes, and the encoder options that
// keep the stream within it. The main program names no device: a job carries
// only its profile's choices, so a device is known by the container, the
// picture size and the bitrate that its profiles choose. Outside those, a
// job is written for players that take whatever ffmpeg writes; the level a
// stream states is the one its picture needs in every job, as strict
// decoders refuse a stream above the level they take.
class DeviceLimits {
public:
    enum class H264 { Any, Baseline, Main };

    // The device of a job, by its output's container and its "-s" and "-b".
    static DeviceLimits forJob(const JobRequest &request);

    // The H.264 profile to write: the one asked for where the device takes
    // it, else the device's own; empty leaves the encoder's.
    QString h264Profile(const QString &asked) const;

    // The rate at which pictures coming at `rate` are written for the device.
    AVRational shownRate(AVRational rate) const;

    // Level and rate control for the encoder: an H.264 level for a device,
    // the MPEG-4 level the picture needs, and a bitrate held to the one
    // asked for by the encoders of ffmpeg's own rate control. frameRate is
    // the rate written, bitrate the one asked for (0: none).
    QStringList encoderOptions(const QString &encoder, QSize picture, double frameRate,
                               qint64 bitrate) const;

private:
    static QStringList h264Options(QSize picture, double frameRate, qint64 bitrate);
    static QStringList mpeg4Options(QSize picture, double frameRate, qint64 bitrate);

    H264 m_h264 = H264::Any;
    double m_maxFrameRate = 0; // 0: no ceiling
};
