#pragma once

#include <QString>
#include <QStringList>

#include "ffmpegcommand.h"
#include "translationterms.h"

// The container's part of a job: the muxer the output is written with, what
// the output lacks of what its format stands for, and the options of the
// file as a whole.
class ContainerArguments {
public:
    explicit ContainerArguments(const TranslationTerms &terms);

    // The muxer for the output's name, or for the "-f" asked for; false,
    // with the reason, when neither names one.
    bool choose(QString *error);
    QString muxer() const { return m_muxer; }
    // The output's name stands for sound only.
    bool audioOnly() const { return m_audioOnly; }

    // In one line for the user; empty when the output holds what was asked.
    QString lackOf(const FfmpegCommand &command) const;

    // The last of ffmpeg's arguments: the streams' marks, the length, the
    // muxer and the file it writes (outputPath).
    QStringList outputArguments(const FfmpegCommand &command, const QString &outputPath) const;

private:
    const TranslationTerms &m_terms;
    bool m_audioOnly = false;
    QString m_muxer;
};
