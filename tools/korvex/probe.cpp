/*
 * Builds the probe text the main program parses from a Media that has already been read, picks
 * streams out of it, and tells why a file name cannot be reached. describe() writes a header with
 * duration, start and bitrate, then one line per audio or video stream through videoLine() or
 * audioLine(), in the file's stream order and up to kMaxStreamLines. convertedAudio() picks which
 * sound line carries the "(default)" mark. formatClock() prints durations, and unreachableName()
 * finds names whose bytes are not UTF-8 text.
 */
#include "probe.h"

#include <algorithm>
#include <cmath>

#include <dirent.h>

extern "C" {
#include <libavutil/rational.h>
}

#include <QFile>
#include <QFileInfo>

// What korvex tells of a file it has read, and the names it cannot read;
// the reading itself (probereader.cpp) is in korvex's media module.
namespace Probe {

namespace {

// The reader in the main program takes everything it needs from one chunk of
// text; a single write below the pipe's atomic size arrives as one chunk.
constexpr int kMaxStreamLines = 24;

} // namespace

const Stream *Media::firstVideo() const {
    for (const Stream &s : streams) {
        if (s.kind == Stream::Video)
            return &s;
    }
    return nullptr;
}

const Stream *Media::firstAudio() const {
    for (const Stream &s : streams) {
        if (s.kind == Stream::Audio)
            return &s;
    }
    return nullptr;
}

// Takes the first audio stream marked default, else the first audio stream, so it gives null only
// when there is no audio stream at all.
const Stream *Media::convertedAudio() const {
    for (const Stream &s : streams) {
        if (s.kind == Stream::Audio && s.isDefault)
            return &s;
    }
    return firstAudio();
}

double Media::durationOf(Stream::Kind kind) const {
    // Starting at -1 means a kind with no streams, or only unknown or zero durations, falls back
    // to the file's duration; streams of 3.2 s and 5.0 s give 5.0.
    double longest = -1;
    for (const Stream &s : streams) {
        if (s.kind == kind)
            longest = std::max(longest, s.duration);
    }
    return longest > 0 ? longest : duration;
}

QString unreachableName(const QString &path, const QByteArray &raw) {
    const QString why = QStringLiteral(
        "the file's name holds bytes that are not UTF-8 text (shown here as \uFFFD), and no "
        "name of that kind can be passed on; rename the file to read it");
    // With the caller's own bytes, the name is unreachable exactly when decoding and re-encoding
    // them does not give the same bytes back.
    if (!raw.isEmpty())
        return QFile::encodeName(QFile::decodeName(raw)) == raw ? QString() : why;
    // Without raw bytes, only a name that already holds U+FFFD can have lost bytes on the way
    // here.
    if (!path.contains(QChar::ReplacementCharacter))
        return QString();
    // The file whose name the caller could not tell is there, under its
    // own bytes.
    const QFileInfo named(path);
    const QByteArray folder = QFile::encodeName(named.absolutePath());
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return QString();
    bool there = false;
    // An entry matches when its decoded name equals the given name but its bytes differ from that
    // name encoded again, so decoding lost something; a folder that cannot be opened gives an
    // empty result.
    while (const struct dirent *entry = ::readdir(dir)) {
        if (QFile::decodeName(entry->d_name) == named.fileName() &&
            QFile::encodeName(named.fileName()) != entry->d_name) {
            there = true;
            break;
        }
    }
    ::closedir(dir);
    return there ? why : QString();
}

QString formatClock(double seconds) {
    // Rounded to the hundredth the way the old transcoder printed it.
    const qint64 us = qint64(std::llround(std::max(0.0, seconds) * 1e6)) + 5000;
    const qint64 secs = us / 1000000;
    const qint64 hundredths = (us % 1000000) / 10000;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", secs / 3600, (secs / 60) % 60,
                             secs % 60, hundredths);
}

namespace {

QString rateText(double rate) {
    // A whole rate prints with no decimals, so 25.0 gives "25" and 29.97 gives "29.97".
    const long long v = std::llround(rate * 100);
    if (v % 100)
        return QString::asprintf("%3.2f", rate);
    return QString::asprintf("%1.0f", rate);
}

QString videoLine(const Stream &s) {
    int sarNum = s.sarNum > 0 ? s.sarNum : 1;
    int sarDen = s.sarDen > 0 ? s.sarDen : 1;
    int darNum = 1;
    int darDen = 1;
    // DAR is width times sarNum over height times sarDen, reduced; 720x576 with SAR 16:15 gives
    // 11520:8640, which is 4:3. A missing SAR counts as 1:1.
    if (s.width > 0 && s.height > 0)
        av_reduce(&darNum, &darDen, int64_t(s.width) * sarNum, int64_t(s.height) * sarDen,
                  1024 * 1024);
    av_reduce(&sarNum, &sarDen, sarNum, sarDen, 1024 * 1024);
    QString line = QStringLiteral("Video: %1, %2, %3x%4 [PAR %5:%6 DAR %7:%8], %9 tbr")
                       .arg(s.codec, s.pixelFormat)
                       .arg(s.width)
                       .arg(s.height)
                       .arg(sarNum)
                       .arg(sarDen)
                       .arg(darNum)
                       .arg(darDen)
                       .arg(rateText(s.frameRate));
    if (s.timeBaseDen > 0)
        line += QStringLiteral(", %1 tbn").arg(s.timeBaseDen);
    return line;
}

QString audioLine(const Stream &s) {
    QString line = QStringLiteral("Audio: %1, %2 Hz, %3, %4")
                       .arg(s.codec)
                       .arg(s.sampleRate)
                       .arg(s.channelLayout, s.sampleFormat);
    if (s.bitRate > 0)
        line += QStringLiteral(", %1 kb/s").arg(s.bitRate / 1000);
    return line;
}

} // namespace

QString describe(const Media &media) {
    QString text = QStringLiteral("Input #0, %1:\n").arg(media.formatName);
    text += QStringLiteral("  Duration: ");
    text += media.duration >= 0 ? formatClock(media.duration) : QStringLiteral("N/A");
    // The sign is printed apart from the magnitude so that a start of -0.5 s shows "-0.500000" and
    // does not lose its sign in a zero integer part.
    const qint64 startUs = qint64(std::llround(media.startTime * 1e6));
    text += QString::asprintf(", start: %s%lld.%06lld", startUs < 0 ? "-" : "",
                              std::llabs(startUs) / 1000000, std::llabs(startUs) % 1000000);
    qint64 bitRate = media.bitRate;
    // With no bitrate from the container, it comes from the file size over the duration:
    // 10,000,000 bytes over 80 s give 1,000,000 b/s, printed as 1000 kb/s.
    if (bitRate <= 0 && media.duration > 0 && media.fileSize > 0)
        bitRate = qint64(double(media.fileSize) * 8 / media.duration);
    text += bitRate > 0 ? QStringLiteral(", bitrate: %1 kb/s\n").arg(bitRate / 1000)
                        : QStringLiteral(", bitrate: N/A\n");

    int lines = 0;
    const Stream *converted = media.convertedAudio();
    const auto soundTracks = std::count_if(media.streams.begin(), media.streams.end(),
                                           [](const Stream &s) { return s.kind == Stream::Audio; });
    for (const Stream &s : media.streams) {
        // Streams past the cap are skipped rather than ending the loop, so the text stays within
        // the one write size.
        if (s.kind == Stream::Other || lines == kMaxStreamLines)
            continue;
        ++lines;
        // The number is the file's own stream index, so it can skip the indexes of Other streams.
        text += QStringLiteral("    Stream #0.%1").arg(s.index);
        if (!s.language.isEmpty())
            text += QStringLiteral("(%1)").arg(s.language);
        text += QStringLiteral(": ");
        text += s.kind == Stream::Video ? videoLine(s) : audioLine(s);
        // Of several sound tracks the main program reads the marked line, so
        // that the row describes the track the job converts.
        if (&s == converted && soundTracks > 1)
            text += QStringLiteral(" (default)");
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace Probe
