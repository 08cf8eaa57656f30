#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include "jobrequest.h"

class QXmlStreamAttributes;
class QXmlStreamReader;

// What the player a job is written for takes, and the encoder options that
// keep the stream within it. A device profile's file states its device in an
// element that the main program's loader passes over, e.g.
//   <device h264="baseline" max_frame_rate="30"/>
// (the highest H.264 profile the device decodes, and the most pictures a
// second it shows), and the main program names the job's profile file.
// A job of no profile, or of one that states no device, is written for
// players that take whatever ffmpeg writes. The level a stream states is the
// one its picture needs in every job, as strict decoders refuse a stream
// above the level they take.
class DeviceLimits {
public:
    enum class H264 { Any, Baseline, Main };

    // The device of the profile file the request names, read from the
    // "profile" folder beside korvex.
    static DeviceLimits forJob(const JobRequest &request);
    // The device a profile file's text states.
    static DeviceLimits fromProfile(const QByteArray &xml);

    // Why the named profile's device could not be read, the job then held
    // to no device's limits; empty when nothing went wrong.
    QString note() const { return m_note; }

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
    static DeviceLimits read(QXmlStreamReader &reader);
    void take(const QXmlStreamAttributes &attributes);
    static QStringList h264Options(QSize picture, double frameRate, qint64 bitrate);
    static QStringList mpeg4Options(QSize picture, double frameRate, qint64 bitrate);

    H264 m_h264 = H264::Any;
    double m_maxFrameRate = 0; // 0: no ceiling
    QString m_note;
};
