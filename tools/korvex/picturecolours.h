#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "sourcefacts.h"

// The picture's colours: an HDR picture tone mapped to SDR for an encoder
// that writes 8 bits a sample, the source's YUV converted into the matrix
// and range that the output's size and format mean to a player, and the
// tags that say so.
class PictureColours {
public:
    explicit PictureColours(const SourceFacts &source);

    // The tone map, ahead of any step that works on the picture's levels;
    // empty where the encoder takes the picture as it is.
    QStringList toneMapFilters(const QString &encoder) const;

    // The conversion, last of the picture's steps, for an output of
    // outputSize (invalid when it cannot be told). A tone map in chain or
    // beforeLogo is brought to write the output's matrix itself.
    void appendConversion(const QString &encoder, QSize outputSize, QStringList *chain,
                          QStringList *beforeLogo) const;

    // What the output's pixels are, for the formats that can say so.
    QStringList tags(const QString &encoder, QSize outputSize) const;

private:
    struct Colours;

    Colours colours(const QString &encoder, QSize outputSize) const;
    bool writesHdrAsSdr(const QString &encoder) const;
    static void appendColourConversion(QStringList *chain, const Colours &colours,
                                       bool beforeScale);
    static QStringList colourTags(const Colours &colours);

    const SourceFacts &m_source;
};
