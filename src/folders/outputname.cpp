/*
 * Builds output file names that fit byte limits and finds the first free one among them.
 * cutToBytes measures the UTF-8 width of each character and then backs up to a grapheme boundary.
 * fitted and numbered use it to shorten only the part in front of the extension, within the budget
 * roomIn leaves after the folder. nameToTry gives the candidate for an index, and firstFree walks
 * the indexes in order, asking the caller's isFree and returning empty when it takes none.
 */
#include "outputname.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace OutputName {

namespace {

// The last "." anywhere in the string, or -1 when there is none; these helpers are handed names
// without a folder.
qsizetype extensionDot(const QString &name) {
    return name.lastIndexOf(QLatin1Char('.'));
}

// With no "/" at all, lastIndexOf gives -1, so the whole string comes back: "/a/b.mp4" gives
// "b.mp4" and "b.mp4" stays "b.mp4".
QString fileName(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Keeps the trailing "/"; a path without one gives an empty folder.
QString folderOf(const QString &path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withExtension(const QString &name, const QString &extension) {
    const qsizetype dot = extensionDot(name);
    // A name without "." gets the extension appended: "clip" and "AVI" give "clip.avi".
    return (dot >= 0 ? name.left(dot) : name) + QLatin1Char('.') + extension.toLower();
}

} // namespace

QString cutToBytes(const QString &text, int maxBytes) {
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t code = text.at(end).unicode();
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        // UTF-8 width: one byte below 0x80, two below 0x800, three for other single units, four
        // for a surrogate pair; "é" (U+00E9) takes two.
        const int width = pair ? 4 : code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
        // Stops before the first character that would pass maxBytes: "aé" with 2 keeps "a" (1
        // byte), since "é" would make 3.
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    if (end == text.size())
        return text;
    // Back to the start of the character it would cut: an "e" kept without
    // the accent that follows it is another letter.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(end);
    if (!characters.isAtBoundary())
        end = std::max<qsizetype>(0, characters.toPreviousBoundary());
    return text.left(end);
}

int roomIn(const QString &folder) {
    // The folder's UTF-8 length counts: a 4000-byte folder leaves 95 bytes, below the 255 name
    // limit.
    const int pathRoom = kMaxPathBytes - int(folder.toUtf8().size());
    return std::min(kMaxNameBytes, pathRoom);
}

QString fitted(const QString &name, int maxBytes) {
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = extensionDot(name);
    // dot > 0, so ".bashrc" counts as having no extension and is cut as a whole; "longname.mp4" at
    // 10 bytes keeps ".mp4" and cuts the stem to "longna".
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString stem = cutToBytes(name.left(name.size() - extension.size()),
                                    maxBytes - int(extension.toUtf8().size()));
    // Nothing of the name left in front of its extension would make a
    // hidden file: such a name is left as it is, and refused by the drive.
    return stem.isEmpty() ? name : stem + extension;
}

QString numbered(const QString &name, int number, int maxBytes) {
    const qsizetype dot = extensionDot(name);
    const QString stem = dot >= 0 ? name.left(dot) : name;
    // The number and extension stay whole and only the stem shrinks: "clip.avi", 3 and 7 bytes
    // give "cl3.avi".
    const QString tail = QString::number(number) + (dot >= 0 ? name.mid(dot) : QString());
    const qsizetype room = maxBytes - tail.toUtf8().size();
    if (room < 0)
        return stem + tail; // nothing in front of the number could make it fit
    return cutToBytes(stem, int(room)) + tail;
}

QString nameToTry(const QString &wanted, int firstNumber, const QString &plainName, int index) {
    const QString own = fileName(wanted);
    const int room = roomIn(folderOf(wanted));
    if (index == 0)
        return fitted(own, room);
    // Index 1 gives firstNumber itself: firstNumber 2 with index 1 gives "clip2.avi".
    return numbered(plainName.isEmpty() ? own : plainName, firstNumber + index - 1, room);
}

QString firstFree(const QString &wanted, int firstNumber,
                  const std::function<bool(const QString &)> &isFree, const QString &plainName) {
    const QString folder = folderOf(wanted);
    // Up to kTries calls to isFree, in index order, so the lowest free number wins.
    for (int index = 0; index < kTries; ++index) {
        const QString candidate = folder + nameToTry(wanted, firstNumber, plainName, index);
        if (isFree(candidate))
            return candidate;
    }
    return QString();
}

QString plainName(const QString &sourcePath, const QString &outputPath) {
    const QString output = fileName(outputPath);
    const qsizetype dot = extensionDot(output);
    // An output without an extension, or a source path ending in "/", keeps the output's own file
    // name.
    if (dot < 0 || fileName(sourcePath).isEmpty())
        return output;
    return withExtension(fileName(sourcePath), output.mid(dot + 1));
}

} // namespace OutputName
