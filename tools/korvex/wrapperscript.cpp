/*
 * Reads a wrapper script line by line against the ordered shapes that `ScriptLines::shapes()`
 * lists. Each non-blank compacted line must match a form of the next expected shape, where an
 * optional shape may be passed over. The matched captures are written into the script by the
 * `apply` helpers. After the last line, `parse` requires that every shape was reached, that the
 * sound and picture name the same file, and that the trims keep at least one frame. `keptFrames`
 * folds the trims into one range of frames.
 */
#include "wrapperscript.h"

#include <cmath>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include "conversion/scriptlines.h"

namespace {

using ScriptLines::CompactLine;
using ScriptLines::Line;

// Every form of every line the program writes, as the compact line matches it.
struct Matcher {
    // There is one list per shape, in the order of `shapes()`, so parse's index `next` selects the
    // forms of the expected line.
    QVector<QVector<QRegularExpression>> expressions;
    Matcher() {
        for (const ScriptLines::Shape &shape : ScriptLines::shapes()) {
            QVector<QRegularExpression> list;
            for (const ScriptLines::Form &form : shape.forms)
                list.append(ScriptLines::pattern(form));
            expressions.append(list);
        }
    }
};

// Text is read as a double, so "12.0" and "1e3" count as whole numbers. Values beyond ±1e9 are
// refused so the `int` conversion cannot overflow.
bool toInteger(const QString &text, int *value) {
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || d != std::floor(d) || std::fabs(d) > 1e9)
        return false;
    *value = int(d);
    return true;
}

// Relative paths are taken from the script's folder. `cleanPath` folds "." and ".." segments, so
// equal files compare equal later.
QString absolutePath(const QString &path, const QString &folder) {
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

// The whole number of capture i, 0 when the capture is empty; false, with
// the reason, when it holds another number.
bool capturedInteger(const QRegularExpressionMatch &m, int i, int *target, QString *error) {
    if (m.captured(i).isEmpty()) {
        *target = 0;
        return true;
    }
    if (toInteger(m.captured(i), target))
        return true;
    *error = QStringLiteral("'%1' is not a whole number").arg(m.captured(i));
    return false;
}

// The picture's lines: the output's size and rate, the shape, crop and
// colour of the picture.
bool applyPicture(Line step, const QRegularExpressionMatch &m, WrapperScript *s, QString *error) {
    switch (step) {
    case Line::Width:
        // The block writes "W/4*4": AviSynth's integer sum.
        if (!capturedInteger(m, 1, &s->outputWidth, error))
            return false;
        // Integer division truncates toward zero: 1922 becomes 1920, and -6 becomes -4, which the
        // clamp turns into 0.
        s->outputWidth = std::max(0, s->outputWidth / 4 * 4);
        return true;
    case Line::Height:
        if (!capturedInteger(m, 1, &s->outputHeight, error))
            return false;
        // The same rule to an even height: 1081 becomes 1080.
        s->outputHeight = std::max(0, s->outputHeight / 2 * 2);
        return true;
    case Line::FrameRate:
        s->frameRate = m.captured(1).toDouble();
        // Unreadable text reads as 0 and NaN fails every comparison, so both cases are rejected
        // here.
        if (!(s->frameRate > 0 && s->frameRate <= 1000)) {
            *error = QStringLiteral("the frame rate %1 is out of range").arg(m.captured(1));
            return false;
        }
        return true;
    case Line::DisplayRatio: {
        bool ok = false;
        const double ratio = m.captured(1).toDouble(&ok);
        // A ratio that is unreadable or outside 0.05 to 20 is not an error; it becomes 0.
        s->displayRatio = ok && std::isfinite(ratio) && ratio > 0.05 && ratio < 20 ? ratio : 0;
        return true;
    }
    case Line::Crop:
        // Evaluation stops at the first bad capture, and the fields before it stay written.
        return capturedInteger(m, 1, &s->cropLeft, error) &&
               capturedInteger(m, 2, &s->cropTop, error) &&
               capturedInteger(m, 3, &s->cropWidth, error) &&
               capturedInteger(m, 4, &s->cropHeight, error);
    case Line::Tweak:
        // Unreadable values become 0 without an error.
        s->hue = m.captured(1).toDouble();
        s->saturation = m.captured(2).toDouble();
        s->brightness = m.captured(3).toDouble();
        s->contrast = m.captured(4).toDouble();
        return true;
    default:
        return true;
    }
}

// The lines that name files: the source, read as YV12, the sound's source
// and the logo picture.
bool applyFile(Line step, const CompactLine &line, const QString &folder, WrapperScript *s,
               QString *audioSource, QString *error) {
    switch (step) {
    case Line::Source:
        // The colour space is checked only when the line carries a second string.
        if (line.strings.size() == 2 &&
            line.strings.at(1).compare(QLatin1String("yv12"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("unexpected colour space \"%1\"").arg(line.strings.at(1));
            return false;
        }
        if (line.strings.first().isEmpty()) {
            *error = QStringLiteral("the source path is empty");
            return false;
        }
        s->sourcePath = absolutePath(line.strings.first(), folder);
        return true;
    case Line::ConvertFps:
        // Only the YUY2 to YV12 pair is accepted; the line stores nothing.
        if (line.strings.at(0).compare(QLatin1String("YUY2"), Qt::CaseInsensitive) != 0 ||
            line.strings.at(1).compare(QLatin1String("YV12"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("unexpected colour spaces in the frame-rate conversion");
            return false;
        }
        return true;
    case Line::AudioSource:
        *audioSource = absolutePath(line.strings.first(), folder);
        return true;
    case Line::Logo:
        if (line.strings.first().isEmpty()) {
            *error = QStringLiteral("the logo path is empty");
            return false;
        }
        s->logoPath = absolutePath(line.strings.first(), folder);
        return true;
    default:
        return true;
    }
}

// The lines of time: the sound's delay and the trims.
bool applyTiming(Line step, const QRegularExpressionMatch &m, WrapperScript *s, QString *error) {
    if (step == Line::AudioDelay) {
        s->audioDelay = m.captured(1).toDouble();
        return true;
    }
    // First and last trims both arrive here and are appended in script order; `keptFrames`
    // composes them. A negative last is allowed and is read as a count there.
    WrapperScript::Trim trim;
    if (!capturedInteger(m, 1, &trim.first, error) || !capturedInteger(m, 2, &trim.last, error))
        return false;
    if (trim.first < 0) {
        *error = QStringLiteral("a trim cannot start before the first frame");
        return false;
    }
    s->trims.append(trim);
    return true;
}

// Reads the values of one recognised line into the script.
bool apply(Line step, const QRegularExpressionMatch &m, const CompactLine &line,
           const QString &folder, WrapperScript *s, QString *audioSource, QString *error) {
    switch (step) {
    case Line::Width:
    case Line::Height:
    case Line::FrameRate:
    case Line::DisplayRatio:
    case Line::Crop:
    case Line::Tweak:
        return applyPicture(step, m, s, error);
    case Line::Source:
    case Line::ConvertFps:
    case Line::AudioSource:
    case Line::Logo:
        return applyFile(step, line, folder, s, audioSource, error);
    case Line::AudioDelay:
    case Line::FirstTrim:
    case Line::LastTrim:
        return applyTiming(step, m, s, error);
    default:
        // The header paths, the channel and sample-rate block, the clip's own
        // audio delay (AudioDubEx replaces that audio) and the fixed lines
        // carry nothing a conversion needs.
        return true;
    }
}

} // namespace

bool WrapperScript::parse(const QString &text, const QString &scriptFolder, WrapperScript *script,
                          QString *error) {
    // Compiled once, on first use, and shared by every later call.
    static const Matcher matcher;
    *script = WrapperScript();
    QString body = text;
    // A leading byte-order mark would otherwise stop the first line from matching.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList lines = body.split(QLatin1Char('\n'));
    int next = 0; // index into ScriptLines::shapes()
    QString audioSource;
    for (int n = 0; n < lines.size(); ++n) {
        QString raw = lines.at(n);
        // Allows CRLF line endings.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        CompactLine line;
        QString why;
        auto fail = [&](const QString &reason) {
            *error = QStringLiteral("line %1: %2: %3").arg(n + 1).arg(reason, raw.trimmed());
            return false;
        };
        if (!ScriptLines::compact(raw, &line, &why))
            return fail(why);
        // Lines that compact to nothing are skipped without advancing the shapes.
        if (line.text.isEmpty())
            continue;
        if (next >= ScriptLines::shapes().size())
            return fail(QStringLiteral("nothing may follow \"return clip\""));
        bool matched = false;
        // An optional shape that does not match is passed over and the next one is tried. A
        // required shape that does not match ends the search, and the line fails. Because `next`
        // moves past a matched shape, each shape takes at most one line. For example, with shapes
        // A (required), B (optional) and C (required), a line matching C that follows A skips B
        // and matches C.
        while (next < ScriptLines::shapes().size() && !matched) {
            for (const QRegularExpression &re : matcher.expressions.at(next)) {
                const QRegularExpressionMatch m = re.match(line.text);
                if (!m.hasMatch())
                    continue;
                if (!apply(ScriptLines::shapes().at(next).line, m, line, scriptFolder, script,
                           &audioSource, &why))
                    return fail(why);
                matched = true;
                break;
            }
            if (!matched && !ScriptLines::shapes().at(next).optional)
                break;
            ++next;
        }
        if (!matched)
            return fail(QStringLiteral("not a line of a Quillora script"));
    }
    // Lines ran out while shapes were still expected.
    if (next < ScriptLines::shapes().size()) {
        *error = QStringLiteral("the script ends before \"return clip\"");
        return false;
    }
    // Both paths went through `cleanPath` with the same folder. A script without a sound line
    // leaves `audioSource` empty, which never equals the non-empty source path.
    if (audioSource != script->sourcePath) {
        *error = QStringLiteral("the sound and the picture name different sources");
        return false;
    }
    qint64 first = 0;
    qint64 last = 0;
    if (!script->keptFrames(&first, &last)) {
        *error = QStringLiteral("the trims leave no frames");
        return false;
    }
    return true;
}

// Each trim is relative to the range left by the ones before it. A last of 0 runs to the previous
// end, a negative last counts frames, and a positive last is a frame relative to the previous
// start. For example, (100, 0) gives 100 to the end; then (10, -20) gives start 110 and end 110 +
// 20 - 1 = 129.
bool WrapperScript::keptFrames(qint64 *first, qint64 *last) const {
    qint64 start = 0;
    qint64 end = -1; // inclusive; -1 for the end of the clip
    for (const Trim &t : trims) {
        const qint64 newStart = start + t.first;
        qint64 newEnd;
        if (t.last == 0)
            newEnd = end;
        else if (t.last < 0)
            newEnd = newStart - qint64(t.last) - 1;
        else
            newEnd = start + t.last;
        // A trim cannot reach past the previous end, and an open end inherits it.
        if (end >= 0 && (newEnd < 0 || newEnd > end))
            newEnd = end;
        // A start past the end leaves no frames. While the end is still open (-1), no check
        // applies.
        if (newEnd >= 0 && newStart > newEnd)
            return false;
        start = newStart;
        end = newEnd;
    }
    *first = start;
    *last = end;
    return true;
}
