#pragma once

#include <QString>
#include <QStringList>

namespace Probe {
struct Media;
}

// The facts about the source that the translation depends on.
struct SourceFacts {
    bool hasVideo = false;
    bool hasAudio = false;
    int videoIndex = -1; // stream the job converts, as ffmpeg itself would pick it
    int audioIndex = -1;
    int width = 0; // as displayed, after any rotation
    int height = 0;
    int sarNum = 1;
    int sarDen = 1;
    int sampleRate = 0;
    int channels = 0;
    QString channelLayout; // the library's name ("5.1(side)"); empty when unknown
    double videoDuration = -1;
    double audioDuration = -1;
    double duration = -1;
    // Seconds after the file's start at which the stream's first timestamp
    // lies. ffmpeg counts its input timestamps from the file's start, so this
    // is where the stream begins on the clock the filters see.
    double videoOffset = 0;
    double audioOffset = 0;
    double frameRate = 0;
    bool variableRate = false; // uneven pictures, frameRate their average
    QString videoCodec;        // the library's name of the picture's codec
    // What the picture's stream says of its fields.
    enum class Scan { Unknown, Progressive, Interlaced };
    Scan statedScan = Scan::Unknown;
    // Which frames the job deinterlaces: none; those that say they hold two
    // fields; or every frame, whose fields lie in the order named.
    enum class Weave { None, Flagged, TopFirst, BottomFirst };
    Weave weave = Weave::None;
    // An HDR picture's transfer ("smpte2084", "arib-std-b67"); empty for any
    // other picture.
    QString hdrTransfer;
    // The picture's colours as its stream names them ("bt709", "tv"...);
    // empty where it does not say.
    QString colorPrimaries;
    QString colorTransfer;
    QString colorMatrix;
    QString colorRange;
    bool rgbPicture = false; // its pixels are RGB: no YUV matrix of their own
    // How ffmpeg must read the source, as korvex's own open found it:
    // options before "-i" and the address after it (empty: the plain file).
    QStringList inputOptions;
    QString inputUrl;

    static SourceFacts from(const Probe::Media &media);
};
