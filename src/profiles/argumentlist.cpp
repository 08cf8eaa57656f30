/*
 * Builds and edits a converter's argument list: a flat list of option words, each followed by its
 * value, whose last entry is always the output path. build assembles a fresh list from the user's
 * option texts, and each value check returns empty text for input it rejects, so that pair is left
 * out. setOption, removeOption and replaceVideoCodec edit an existing list in place and never
 * remove the last entry. carryOver copies the trim and crop pairs of an earlier list into a new
 * one, and insertionIndex picks where new pairs go: beside the overwrite word or the audio codec
 * word.
 */
#include "argumentlist.h"

#include <QRegularExpression>

#include "profiles/codectables.h"

namespace Arguments {

namespace {

// indexOf finds the unit anywhere in the text: "25fps" gives "25", while "25 fps" gives "25 ",
// which then fails the pattern.
const QString kFpsUnit = QStringLiteral("fps");

// Built once per rule: compiling a pattern costs far more than matching it,
// and the option rules run for every row an add makes. A shared expression
// may be matched from several threads at once.
QRegularExpression wholeText(const char *pattern) {
    // anchoredPattern makes the pattern match the whole text, never a part of it.
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

bool matchesWhole(const QString &text, const QRegularExpression &expression) {
    return expression.match(text).hasMatch();
}

bool isPositiveNumber(const QString &text) {
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Text that does not parse, zero and negative numbers are all refused, so "0.0" fails here
    // even though it passed a pattern.
    return ok && number > 0;
}

// The index where a pair is inserted for place; -1 when the list has no such
// place. A list without its anchor still keeps the output path last.
int insertionIndex(const ArgumentList &list, Place place) {
    switch (place) {
    case Place::AfterOverwrite: {
        const int overwrite = find(list, kOverwrite);
        // Example: {input word, path, overwrite word, output} has the overwrite word at 2, so
        // pairs go in at 3, before the output. Without the word, {a, output} gives 1, and an empty
        // list gives 0.
        return overwrite >= 0 ? overwrite + 1 : qMax(0, list.size() - 1);
    }
    case Place::AfterAudioCodec: {
        const int codec = find(list, kAudioCodec);
        // The +2 steps past the codec word and its single value; qMin caps the index at the list's
        // end when the codec word has no value after it.
        return codec >= 0 ? qMin(codec + 2, list.size()) : qMax(0, list.size() - 1);
    }
    case Place::BeforeOverwrite: {
        const int overwrite = find(list, kOverwrite);
        return overwrite >= 0 ? overwrite : qMax(0, list.size() - 1);
    }
    case Place::Nowhere:
        break;
    }
    // Place::Nowhere: setOption then adds nothing and returns false.
    return -1;
}

} // namespace

int find(const ArgumentList &list, const QString &word) {
    return list.indexOf(word);
}

QString value(const ArgumentList &list, const QString &word) {
    const int index = find(list, word);
    // A word that is the last entry has no value and gives empty text; a word present twice gives
    // the first one's value.
    return index >= 0 && index + 1 < list.size() ? list.at(index + 1) : QString();
}

QString inputPath(const ArgumentList &list) {
    return value(list, kInput);
}

QString outputPath(const ArgumentList &list) {
    return list.isEmpty() ? QString() : list.last();
}

void setOutputPath(ArgumentList &list, const QString &path) {
    if (list.isEmpty())
        list << path;
    else
        list.last() = path;
}

bool removeOption(ArgumentList &list, const QString &word) {
    const int index = find(list, word);
    if (index < 0)
        return false;
    // Never take the output path with it.
    if (index + 1 < list.size() - 1)
        list.removeAt(index + 1);
    list.removeAt(index);
    return true;
}

bool setOption(ArgumentList &list, const QString &word, const QString &value, Place place) {
    // An empty value means the option is removed, not written empty.
    if (value.isEmpty())
        return removeOption(list, word);
    const int index = find(list, word);
    if (index >= 0 && index + 1 < list.size()) {
        // Returns false when the value is already the same, so the return tells whether the list
        // changed.
        if (list.at(index + 1) == value)
            return false;
        list[index + 1] = value;
        return true;
    }
    const int at = insertionIndex(list, place);
    if (at < 0)
        return false;
    list.insert(at, word);
    list.insert(at + 1, value);
    return true;
}

bool replaceVideoCodec(ArgumentList &list, const QStringList &group) {
    const int word = find(list, kVideoCodec);
    if (word < 0) {
        // Without a codec word, nothing is added for an empty group or when the list carries the
        // no-video word.
        if (group.isEmpty() || find(list, kNoVideo) >= 0)
            return false;
        int at = find(list, kAudioCodec);
        // The group goes in before the audio codec word, or else before the output path.
        if (at < 0)
            at = qMax(0, list.size() - 1);
        list.insert(at, kVideoCodec);
        for (int i = 0; i < group.size(); ++i)
            list.insert(at + 1 + i, group.at(i));
        return true;
    }

    // Take the old value out.
    const int p = word + 1;
    const int lastRemovable = list.size() - 2; // the output path stays
    if (p <= lastRemovable) {
        // An x264 value spans several entries, up to the audio codec word. If that word is missing
        // or comes before the value, removal runs up to the output path.
        if (list.at(p) == CodecTables::kX264Encoder) {
            int end = find(list, kAudioCodec);
            if (end < p)
                end = lastRemovable + 1;
            list.erase(list.begin() + p, list.begin() + end);
        } else {
            // Any other encoder's value is a single entry.
            list.removeAt(p);
        }
    }

    if (group.isEmpty()) {
        // With its value gone, the codec word itself goes too.
        list.removeAt(word);
        return true;
    }
    // Only an x264 group is inserted whole; for any other group only its first entry goes in.
    if (group.first() == CodecTables::kX264Encoder) {
        for (int i = 0; i < group.size(); ++i)
            list.insert(p + i, group.at(i));
    } else {
        list.insert(p, group.first());
    }
    return true;
}

bool isTrimmed(const ArgumentList &list) {
    return find(list, kTrimStart) >= 0;
}

ArgumentList carryOver(const ArgumentList &previous, ArgumentList fresh) {
    if (isTrimmed(previous)) {
        // Taken by word rather than by position, so a list that some older
        // writer left in another order cannot drag "-i" along.
        QStringList trim{kTrimStart, value(previous, kTrimStart)};
        if (find(previous, kTrimLength) >= 0)
            trim << kTrimLength << value(previous, kTrimLength);
        for (int i = 0; i < trim.size(); ++i)
            fresh.insert(i, trim.at(i));
    }
    for (const QString &word : kCropWords) {
        const int index = find(previous, word);
        if (index < 0)
            continue;
        // The overwrite word shifts right by two after each pair, so the next pair lands after it
        // and the order of kCropWords is kept.
        const int at = insertionIndex(fresh, Place::BeforeOverwrite);
        fresh.insert(at, word);
        fresh.insert(at + 1, value(previous, word));
    }
    return fresh;
}

QString sizeValue(const QString &sizeText, const QString &sourceSize) {
    const QString size = sizeText == kAutoText ? sourceSize : sizeText;
    // Example: "640x480" passes, while "0x480" and "1234567x1" (seven digits) fail and give empty
    // text.
    static const QRegularExpression pattern = wholeText("[1-9][0-9]{0,5}x[1-9][0-9]{0,5}");
    return matchesWhole(size, pattern) ? size : QString();
}

QString bitrateValue(const QString &bitrateText) {
    // Digits with an optional decimal part and an optional k or M unit; the
    // profiles write "768K".
    static const QRegularExpression pattern = wholeText("[0-9]+(\\.[0-9]+)?[kKmM]?");
    if (!matchesWhole(bitrateText, pattern))
        return QString();
    QString digits = bitrateText;
    // Example: "768K" becomes "768", which is positive, so "768K" is returned unchanged; "0k" is
    // refused.
    if (!digits.isEmpty() && digits.back().isLetter())
        digits.chop(1);
    return isPositiveNumber(digits) ? bitrateText : QString();
}

QString frameRateValue(const QString &frameRateText) {
    const int unit = frameRateText.indexOf(kFpsUnit);
    const QString rate = unit >= 0 ? frameRateText.left(unit) : frameRateText;
    static const QRegularExpression pattern = wholeText("[0-9]+(\\.[0-9]+)?(/[1-9][0-9]*)?");
    if (!matchesWhole(rate, pattern))
        return QString();
    // Only the numerator has to be positive: "30000/1001" passes, "0/1" fails. The pattern already
    // keeps the denominator non-zero.
    return isPositiveNumber(rate.section(QLatin1Char('/'), 0, 0)) ? rate : QString();
}

QString aspectValue(const QString &aspectText) {
    static const QRegularExpression pattern =
        wholeText("[0-9]+(\\.[0-9]+)?(:[1-9][0-9]*(\\.[0-9]+)?)?");
    if (!matchesWhole(aspectText, pattern))
        return QString();
    // "16:9" passes; "0:1" fails on its first number.
    return isPositiveNumber(aspectText.section(QLatin1Char(':'), 0, 0)) ? aspectText : QString();
}

QString sampleRateValue(const QString &sampleRateText) {
    static const QRegularExpression pattern = wholeText("[1-9][0-9]{0,6}");
    return matchesWhole(sampleRateText, pattern) ? sampleRateText : QString();
}

QString channelsValue(const QString &channelsText) {
    if (channelsText == QLatin1String("Mono"))
        return QStringLiteral("1");
    if (channelsText == QLatin1String("Stereo"))
        return QStringLiteral("2");
    if (channelsText == QLatin1String("5.1"))
        return QStringLiteral("6");
    // Any other channel text gives empty, so build writes no channel pair.
    return QString();
}

ArgumentList build(const OptionTexts &options, const QString &input, const QString &output,
                   const QString &sourceSize) {
    // The list starts with the input pair and the overwrite word; the output is appended last, as
    // outputPath expects.
    ArgumentList list{kInput, input, kOverwrite};
    const auto addPair = [&list](const QString &word, const QString &value) {
        if (!value.isEmpty())
            list << word << value;
    };

    addPair(kVideoSize, sizeValue(options.vsize, sourceSize));
    addPair(kVideoBitrate, bitrateValue(options.vbitrate));
    addPair(kFrameRate, frameRateValue(options.vframeRate));
    addPair(kAspect, aspectValue(options.vaspect));
    // Empty codec text adds the no-video word; a codec that gives an empty group adds no codec
    // word at all.
    if (options.vcodec.isEmpty()) {
        list << kNoVideo;
    } else {
        const QStringList group = CodecTables::videoCodecArgs(options.vcodec);
        if (!group.isEmpty())
            list << kVideoCodec << group;
    }

    // Added without addPair, so this pair is always present and gives AfterAudioCodec its anchor
    // in built lists.
    list << kAudioCodec << CodecTables::audioEncoderName(options.acodec);
    addPair(kSampleRate, sampleRateValue(options.asamplerate));
    addPair(kAudioBitrate, bitrateValue(options.abitrate));
    addPair(kChannels, channelsValue(options.achannels));
    list << output;
    return list;
}

} // namespace Arguments
