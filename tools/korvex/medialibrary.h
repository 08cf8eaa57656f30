#pragma once

#include <cstddef>

#include <QString>
#include <QStringList>
#include <QVector>

#include "encodercaps.h"
#include "fielddetector.h"
#include "probe.h"

// What korvex's media module offers: every call of korvex into the FFmpeg
// libraries that read files and know the encoders and muxers (libavformat,
// libavcodec, libswscale), which pull in well over a hundred libraries of
// their own. korvex loads the module only when a job needs it (MediaModule)
// and remembers its answers (MediaAnswers). Module and program are built
// together from the same sources: the table is theirs alone.
struct MediaLibrary {
    // sizeof(MediaLibrary) as the module was built: a module of another
    // build of korvex is not taken.
    std::size_t size;
    Probe::Media (*read)(const QString &path, bool exactDuration);
    bool (*countFields)(const QString &sourcePath, const SourceFacts &facts, int frames,
                        FieldDetector::Counts *counts);
    // The files of the FFmpeg libraries as loaded, by which remembered
    // answers are known to be theirs.
    QStringList (*libraryFiles)();

    QString (*resolveEncoder)(const QString &name, EncoderCaps::Kind kind);
    QString (*muxerFor)(const QString &outputPath, const QString &formatOption,
                        const QString &videoEncoder);
    bool (*containerAccepts)(const QString &muxer, const QString &encoder, EncoderCaps::Kind kind,
                             bool audioOnlyOutput);
    QString (*defaultEncoder)(const QString &muxer, EncoderCaps::Kind kind);
    QVector<int> (*sampleRates)(const QString &encoder, const QString &muxer);
    QString (*writtenLayout)(const QString &encoder, int channels);
    int (*decodedLag)(const QString &encoder, int sampleRate, int channels, qint64 bitrate);
    bool (*decoderSwallowsHead)(const QString &encoder);
    bool (*placesSoundStart)(const QString &muxer, bool withPicture);
    int (*maxChannels)(const QString &encoder, const QString &muxer);
    bool (*writesEightBits)(const QString &encoder);
    bool (*writesRgb)(const QString &encoder);
    bool (*ownRateControl)(const QString &encoder);
    qint64 (*defaultBitrate)();
};

// The module's one exported name: a function giving its table.
#define KORVEX_MEDIA_ENTRY "korvexMediaLibrary"
