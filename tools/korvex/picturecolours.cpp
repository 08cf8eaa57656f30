#include "picturecolours.h"

#include <QHash>
#include <QSet>

#include "encodercaps.h"

namespace {

// HDR pictures are made SDR in linear light: the transfer undone at 100 nits
// for 1.0, the BT.2020 primaries brought into BT.709, the highlights bent
// down below white. Mobius leaves what lies within SDR's range nearly as it
// was graded.
const QString kLinearLight = QStringLiteral("zscale=t=linear:npl=100:tin=%1");
const QString kToneMap = QStringLiteral("tonemap=tonemap=mobius:desat=0");
// The names that both the library and zscale know.
const QSet<QString> kZscalePrimaries = {"bt709", "bt2020", "smpte431", "smpte432"};
const QSet<QString> kZscaleMatrices = {"bt709", "bt2020nc", "bt2020c", "bt470bg", "smpte170m"};

// Players show an untagged picture of this many lines or more, or as wide
// as HD (a scope picture, one turned upright), in BT.709; any smaller one in
// BT.601.
constexpr int kHdLines = 720;
constexpr int kHdWidth = 1280;

bool isHd(QSize size) {
    return size.height() >= kHdLines || size.width() >= kHdWidth;
}

// The YUV matrix that a stream's tag names, as the scale filter calls it;
// empty for none it knows.
QString scaleMatrix(const QString &tag) {
    static const QHash<QString, QString> names = {
        {"bt709", "bt709"},         {"bt470bg", "bt601"}, {"smpte170m", "bt601"},
        {"smpte240m", "smpte240m"}, {"fcc", "fcc"},       {"bt2020nc", "bt2020"},
        {"bt2020c", "bt2020"}};
    return names.value(tag);
}

// The colorspace filter's name of a matrix that the scale filter names.
QString colorspaceName(const QString &scaleMatrix) {
    static const QHash<QString, QString> names = {{"bt601", "bt470bg"},
                                                  {"bt709", "bt709"},
                                                  {"smpte240m", "smpte240m"},
                                                  {"fcc", "fcc"},
                                                  {"bt2020", "bt2020ncl"}};
    return names.value(scaleMatrix);
}

} // namespace

// How the output's YUV is made from the source's: the matrix and range the
// source's pixels are in (an empty matrix: RGB pixels), and the ones the
// output's size and format mean to a player.
struct PictureColours::Colours {
    bool applies = false; // false: the pixels and their tags pass as they are
    QString inMatrix;
    QString inRange; // "tv", "pc", or empty when unknown (taken as "tv")
    QString outMatrix;
    bool fullRange = false;
    QString primaries; // the source's, which no step changes; empty: unknown
    QString transfer;
};

PictureColours::PictureColours(const SourceFacts &source) : m_source(source) {}

// An HDR picture into an encoder that writes 8 bits a sample: the PQ or HLG
// signal, cut to 8 bits and shown as SDR (and many containers keep no colour
// tags at all), looks grey and washed out.
bool PictureColours::writesHdrAsSdr(const QString &encoder) const {
    return !m_source.hdrTransfer.isEmpty() && EncoderCaps::writesEightBits(encoder);
}

QStringList PictureColours::toneMapFilters(const QString &encoder) const {
    if (!writesHdrAsSdr(encoder))
        return {};
    QString linear = kLinearLight.arg(m_source.hdrTransfer);
    if (kZscalePrimaries.contains(m_source.colorPrimaries))
        linear += QStringLiteral(":pin=") + m_source.colorPrimaries;
    if (kZscaleMatrices.contains(m_source.colorMatrix))
        linear += QStringLiteral(":min=") + m_source.colorMatrix;
    const bool jpeg = EncoderCaps::writesJpegRange(encoder);
    const QString pixels = EncoderCaps::pixelFormat(encoder);
    return {linear,
            QStringLiteral("format=gbrpf32le"),
            QStringLiteral("zscale=p=bt709"),
            kToneMap,
            QStringLiteral("zscale=t=bt709:m=%1:r=%2")
                .arg(jpeg ? QLatin1String("bt470bg") : QLatin1String("bt709"),
                     jpeg ? QLatin1String("pc") : QLatin1String("tv")),
            QStringLiteral("format=") + (pixels.isEmpty() ? QStringLiteral("yuv420p") : pixels)};
}

// The output's matrix and range made from the source's, with the tone map
// brought to write them itself.
void PictureColours::appendConversion(const QString &encoder, QSize outputSize, QStringList *chain,
                                      QStringList *beforeLogo) const {
    Colours wanted = colours(encoder, outputSize);
    if (wanted.applies && writesHdrAsSdr(encoder)) {
        // The tone map writes the output's matrix itself, with no step more.
        const QString made = QStringLiteral("zscale=t=bt709:m=bt709:");
        const QString meant =
            QStringLiteral("zscale=t=bt709:m=%1:")
                .arg(wanted.outMatrix == QLatin1String("bt709") ? QLatin1String("bt709")
                                                                : QLatin1String("bt470bg"));
        chain->replaceInStrings(made, meant);
        beforeLogo->replaceInStrings(made, meant);
        wanted.inMatrix = wanted.outMatrix;
    }
    const qint64 from = qint64(m_source.width) * m_source.height;
    appendColourConversion(chain, wanted, qint64(outputSize.width()) * outputSize.height() > from);
}

QStringList PictureColours::tags(const QString &encoder, QSize outputSize) const {
    return colourTags(colours(encoder, outputSize));
}

PictureColours::Colours PictureColours::colours(const QString &encoder, QSize outputSize) const {
    Colours c;
    const bool toneMapped = writesHdrAsSdr(encoder);
    // HDR written as HDR keeps the source's pixels and tags.
    if (!outputSize.isValid() || outputSize.isEmpty() || EncoderCaps::writesRgb(encoder) ||
        (!m_source.hdrTransfer.isEmpty() && !toneMapped))
        return c;
    c.applies = true;
    // JPEG pictures are BT.601 and full range by their own rule.
    const bool jpeg = EncoderCaps::writesJpegRange(encoder);
    c.outMatrix = jpeg || !isHd(outputSize) ? QStringLiteral("bt601") : QStringLiteral("bt709");
    c.fullRange = jpeg;
    if (toneMapped) {
        // As the tone map wrote it.
        c.inMatrix = jpeg ? QStringLiteral("bt601") : QStringLiteral("bt709");
        c.inRange = jpeg ? QStringLiteral("pc") : QStringLiteral("tv");
        c.primaries = c.transfer = QStringLiteral("bt709");
        return c;
    }
    if (!m_source.rgbPicture) {
        c.inMatrix = scaleMatrix(m_source.colorMatrix);
        if (c.inMatrix.isEmpty())
            c.inMatrix = isHd(QSize(m_source.width, m_source.height)) ? QStringLiteral("bt709")
                                                                      : QStringLiteral("bt601");
        c.inRange = m_source.colorRange;
    }
    c.primaries = m_source.colorPrimaries;
    c.transfer = m_source.colorTransfer;
    return c;
}

// The source's YUV in the output's matrix where the two differ. Left to
// ffmpeg, every conversion reads and writes BT.601, and an HD picture scaled
// to SD kept BT.709 pixels that players show as BT.601. The colorspace
// filter does it at the output's size for a few percent of the job; the
// scale filter's own matrices convert YUV through RGB, and made a one-minute
// 1080p job to SD three times as costly. RGB becomes YUV in the last scale
// in any case, which converts to the matrix as cheaply.
void PictureColours::appendColourConversion(QStringList *chain, const Colours &colours,
                                            bool beforeScale) {
    if (!colours.applies || colours.inMatrix == colours.outMatrix)
        return;
    const bool rgb = colours.inMatrix.isEmpty();
    if (rgb && colours.outMatrix == QLatin1String("bt601"))
        return; // ffmpeg's own conversion
    int scale = -1;
    for (int i = chain->size() - 1; i >= 0 && scale < 0; --i) {
        if ((*chain)[i].startsWith(QLatin1String("scale=")))
            scale = i;
    }
    const QString outRange = colours.fullRange ? QStringLiteral("pc") : QStringLiteral("tv");
    if (rgb) {
        const QString options =
            QStringLiteral("out_color_matrix=%1:out_range=%2").arg(colours.outMatrix, outRange);
        if (scale >= 0)
            (*chain)[scale] += QLatin1Char(':') + options;
        else
            *chain << QStringLiteral("scale=") + options;
        return;
    }
    // The same primaries and transfer in and out: the matrix alone changes.
    // The range going in is the frame's own: a scale before it may have
    // made a full-range picture limited already, or handed on JPEG's.
    const QString convert =
        QStringLiteral("colorspace=ispace=%1:space=%2:range=%3:"
                       "iprimaries=bt709:primaries=bt709:itrc=bt709:trc=bt709")
            .arg(colorspaceName(colours.inMatrix), colorspaceName(colours.outMatrix), outRange);
    // At the smaller of the two sizes; and ahead of the scale for a
    // full-range source, whose range it converts in the same step within
    // 1/255 where the scale loses 2.
    if (scale >= 0 && (beforeScale || colours.inRange == QLatin1String("pc")))
        chain->insert(scale, convert);
    else
        *chain << convert;
}

// What the output's pixels are, for the formats that can say so.
QStringList PictureColours::colourTags(const Colours &colours) {
    if (!colours.applies)
        return {};
    QStringList tags;
    if (!colours.primaries.isEmpty())
        tags << "-color_primaries" << colours.primaries;
    if (!colours.transfer.isEmpty())
        tags << "-color_trc" << colours.transfer;
    tags << "-colorspace" << (colours.outMatrix == QLatin1String("bt709") ? "bt709" : "bt470bg")
         << "-color_range" << (colours.fullRange ? "pc" : "tv");
    return tags;
}
