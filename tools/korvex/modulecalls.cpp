// korvex's calls into its media module, in place of the module's own code
// that the tests and the module itself link (probereader.cpp,
// fieldcounter.cpp, encoderlookup.cpp): what was answered before is taken
// from MediaAnswers without waiting for the module, the rest goes to the
// module and is kept. A module that cannot be loaded gives neutral answers,
// kept nowhere; the job says why it ends (MediaModule::failure()).

#include <QFileInfo>
#include <QVector>

#include "encodercaps.h"
#include "fieldcounter.h"
#include "mediaanswers.h"
#include "medialibrary.h"
#include "mediamodule.h"
#include "probe.h"

namespace {

QString toText(const QString &value) {
    return value;
}
QString toText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
QString toText(qint64 value) {
    return QString::number(value);
}
QString toText(const QVector<int> &values) {
    QStringList texts;
    for (const int value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(','));
}

void fromText(const QString &text, QString *value) {
    *value = text;
}
void fromText(const QString &text, bool *value) {
    *value = text == QLatin1String("1");
}
// Any text that is not a number reads as 0, as toLongLong gives.
void fromText(const QString &text, qint64 *value) {
    *value = text.toLongLong();
}
// Appends rather than assigns, so it relies on ask handing it an empty vector; SkipEmptyParts
// makes empty text an empty vector instead of {0}.
void fromText(const QString &text, QVector<int> *values) {
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        values->append(part.toInt());
}

// The question is the call's name followed by its arguments as text. A recalled answer returns at
// once, without waiting for the module to load; only an answer the module gave is kept for later
// jobs.
template <typename T, typename Call> T ask(const QStringList &question, Call call) {
    T answer{};
    QString text;
    if (MediaAnswers::recall(question, &text)) {
        fromText(text, &answer);
        return answer;
    }
    const MediaLibrary *library = MediaModule::library();
    // With no module, the value-initialized answer returns unremembered: an empty string, false, 0
    // or an empty vector. A later job with a loadable module asks again.
    if (!library)
        return answer;
    answer = call(*library);
    MediaAnswers::remember(question, toText(answer));
    return answer;
}

// Also takes bool and int arguments through integer promotion, so number(true) gives "1", matching
// toText(bool).
QString number(qint64 value) {
    return QString::number(value);
}

} // namespace

Probe::Media Probe::read(const QString &path, bool exactDuration) {
    Media known;
    // A request for the exact duration always goes to the module; only a plain facts read can be
    // answered from what an earlier job kept.
    if (!exactDuration && MediaAnswers::knownFacts(path, &known))
        return known;
    return MediaModule::read(path, exactDuration);
}

bool FieldCounter::count(const QString &sourcePath, const SourceFacts &facts, int frames,
                         FieldDetector::Counts *counts) {
    // Field counts never pass through MediaAnswers, so each call needs the module; without it, the
    // result is false and counts is left as it was.
    const MediaLibrary *library = MediaModule::library();
    return library && library->countFields(sourcePath, facts, frames, counts);
}

namespace EncoderCaps {

QString resolveEncoder(const QString &name, Kind kind) {
    // The Kind goes in as its integer value, so video and audio lookups of one name are separate
    // answers.
    return ask<QString>({QStringLiteral("resolveEncoder"), name, number(int(kind))},
                        [&](const MediaLibrary &m) { return m.resolveEncoder(name, kind); });
}

QString muxerFor(const QString &outputPath, const QString &formatOption,
                 const QString &videoEncoder) {
    // The output's name counts by its extension alone.
    return ask<QString>(
        {QStringLiteral("muxerFor"), QFileInfo(outputPath).suffix().toLower(), formatOption,
         videoEncoder},
        [&](const MediaLibrary &m) { return m.muxerFor(outputPath, formatOption, videoEncoder); });
}

bool containerAccepts(const QString &muxer, const QString &encoder, Kind kind,
                      bool audioOnlyOutput) {
    return ask<bool>({QStringLiteral("containerAccepts"), muxer, encoder, number(int(kind)),
                      number(audioOnlyOutput)},
                     [&](const MediaLibrary &m) {
                         return m.containerAccepts(muxer, encoder, kind, audioOnlyOutput);
                     });
}

QString defaultEncoder(const QString &muxer, Kind kind) {
    return ask<QString>({QStringLiteral("defaultEncoder"), muxer, number(int(kind))},
                        [&](const MediaLibrary &m) { return m.defaultEncoder(muxer, kind); });
}

QVector<int> sampleRates(const QString &encoder, const QString &muxer) {
    return ask<QVector<int>>({QStringLiteral("sampleRates"), encoder, muxer},
                             [&](const MediaLibrary &m) { return m.sampleRates(encoder, muxer); });
}

QString writtenLayout(const QString &encoder, int channels) {
    return ask<QString>({QStringLiteral("writtenLayout"), encoder, number(channels)},
                        [&](const MediaLibrary &m) { return m.writtenLayout(encoder, channels); });
}

int decodedLag(const QString &encoder, int sampleRate, int channels, qint64 bitrate) {
    // The int answer travels as qint64 to reuse that type's text form and is cast back to int; a
    // kept "1024" reads back as 1024.
    return int(ask<qint64>({QStringLiteral("decodedLag"), encoder, number(sampleRate),
                            number(channels), number(bitrate)},
                           [&](const MediaLibrary &m) {
                               return qint64(m.decodedLag(encoder, sampleRate, channels, bitrate));
                           }));
}

bool decoderSwallowsHead(const QString &encoder) {
    return ask<bool>({QStringLiteral("decoderSwallowsHead"), encoder},
                     [&](const MediaLibrary &m) { return m.decoderSwallowsHead(encoder); });
}

bool placesSoundStart(const QString &muxer, bool withPicture) {
    return ask<bool>({QStringLiteral("placesSoundStart"), muxer, number(withPicture)},
                     [&](const MediaLibrary &m) { return m.placesSoundStart(muxer, withPicture); });
}

int maxChannels(const QString &encoder, const QString &muxer) {
    // The same qint64 round trip as decodedLag: the module's int is widened before it is kept,
    // then narrowed on return.
    return int(
        ask<qint64>({QStringLiteral("maxChannels"), encoder, muxer},
                    [&](const MediaLibrary &m) { return qint64(m.maxChannels(encoder, muxer)); }));
}

bool writesEightBits(const QString &encoder) {
    return ask<bool>({QStringLiteral("writesEightBits"), encoder},
                     [&](const MediaLibrary &m) { return m.writesEightBits(encoder); });
}

bool writesRgb(const QString &encoder) {
    return ask<bool>({QStringLiteral("writesRgb"), encoder},
                     [&](const MediaLibrary &m) { return m.writesRgb(encoder); });
}

bool ownRateControl(const QString &encoder) {
    return ask<bool>({QStringLiteral("ownRateControl"), encoder},
                     [&](const MediaLibrary &m) { return m.ownRateControl(encoder); });
}

qint64 defaultBitrate() {
    // With no arguments, the question is the name alone, so one kept answer serves every job.
    return ask<qint64>({QStringLiteral("defaultBitrate")},
                       [&](const MediaLibrary &m) { return m.defaultBitrate(); });
}

} // namespace EncoderCaps
