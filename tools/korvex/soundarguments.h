#pragma once

#include <QString>
#include <QStringList>

#include "ffmpegcommand.h"
#include "translationterms.h"

// The sound's part of a job: its encoder with the rate, channels and bitrate
// that encoder takes, the steps that place the sound against the picture,
// mix it down and start it where players find it, and the encoder's
// options.
class SoundArguments {
public:
    explicit SoundArguments(const TranslationTerms &terms);

    // Chooses the encoder and its settings; false when the output gets no
    // sound. Choices made in place of the request are noted in command.
    // The other calls come after this one.
    bool plan(const QString &muxer, bool audioOnly, FfmpegCommand *command);

    // All of the sound's steps, into a muxer's file, beside a picture or
    // not.
    QStringList filters(const QString &muxer, bool withPicture) const;

    QStringList encoderArguments() const;

private:
    QStringList scriptFilters() const;
    QStringList plainFilters() const;
    static QStringList soundAgainstPicture(double pictureStart, double soundStart);
    QStringList downmixFilters() const;
    QStringList soundStartFilters(const QString &muxer, bool withPicture) const;

    const TranslationTerms &m_terms;
    QString m_encoder;
    int m_sampleRate = 0; // 0 leaves ffmpeg's choice
    int m_channels = 0;
    qint64 m_bitrate = 0;
};
