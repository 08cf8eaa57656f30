#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <QSize>
#include <QString>
#include <QStringList>

#include "ffmpegcommand.h"
#include "picturecolours.h"
#include "translationterms.h"

// The picture's part of a job: its encoder with the settings asked for, the
// steps from the source's frames to those the encoder gets (fields, a
// script's clock, crop and letterbox, the asked crop, rate and size, square
// pixels, colours), and the encoder's options.
class PictureArguments {
public:
    explicit PictureArguments(const TranslationTerms &terms);

    // Chooses the encoder, the asked size and the preset; false when the
    // output gets no picture. Choices made in place of the request are
    // noted in command. The other calls come after this one.
    bool plan(const QString &muxer, bool audioOnly, FfmpegCommand *command);

    // outputSize: the picture the encoder gets; invalid when it cannot be
    // told. Empty, with error set, when no picture can be made as asked.
    QStringList filters(QStringList *beforeLogo, QSize *outputSize, QString *error) const;

    QStringList encoderArguments(QSize outputSize, FfmpegCommand *command) const;

private:
    // The picture as the steps so far have made it.
    struct Frame {
        QSize size;
        AVRational sar;
    };

    QStringList fieldSteps() const;
    QStringList scriptClockSteps() const;
    QStringList scriptFrameSteps(Frame *frame) const;
    QStringList letterboxSteps(QSize cropped, Frame *frame) const;
    bool appendRequestedCrop(QStringList *chain, Frame *frame, QString *error) const;
    void appendShownSize(QStringList *chain, Frame *frame) const;
    void appendSquarePixels(QStringList *chain, QSize *size, AVRational sar) const;
    bool askedRate(AVRational *rate) const;
    bool requestedRate(AVRational *rate) const;
    AVRational sourceRate() const;
    double writtenRate() const;
    bool requestedAspect(AVRational *aspect) const;

    const TranslationTerms &m_terms;
    PictureColours m_colours;
    QString m_encoder;
    QString m_preset;
    QString m_profile;
    QSize m_requestedSize; // "-s", invalid when absent
};
