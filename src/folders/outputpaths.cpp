/*
 * Turns the output-folder field into an absolute folder, checks that folder before a run, and
 * derives output names. What exists on disk, and what kind of entry it is, is asked through
 * FileCalls. prepareFolder joins isGone and makeWritableFolder into one of three states. The name
 * helpers work on strings alone, and resolved follows links as far as the path exists.
 */
#include "outputpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "folders/outputname.h"
#include "platform/filecalls.h"

namespace OutputPaths {

namespace {

// Index of the "." that starts the file name's extension; -1 when it has none.
int extensionDot(const QString &path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last "/": "/a.b/c" gives -1, so withExtension turns it into
    // "/a.b/c.mkv".
    return dot > slash ? dot : -1;
}

} // namespace

QString folderFromField(const QString &fieldText) {
    // Text of spaces alone counts as empty, which makeWritableFolder then refuses.
    if (fieldText.trimmed().isEmpty())
        return QString();
    // "~" is how a shell user names home; a folder of that name is never meant.
    QString text = fieldText;
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text.replace(0, 1, QDir::homePath());
    // Absolute text is left as it is; cleanPath folds "." and ".." and drops the trailing "/",
    // which is added again: "Videos/../out" gives the home folder's "out/".
    QString folder = QDir::cleanPath(QDir::home().absoluteFilePath(text));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool makeWritableFolder(const QString &folder, QString *error) {
    // Every refusal returns false through this, filling the message only when the caller asked for
    // one.
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (folder.isEmpty())
        return refuse(QStringLiteral("Please give a folder for the converted files."));
    if (!FileCalls::makePath(folder))
        return refuse(QStringLiteral("The folder %1 cannot be made.").arg(folder));
    if (!FileCalls::canWriteInto(folder))
        return refuse(QStringLiteral("Nothing can be written into the folder %1.").arg(folder));
    return true;
}

bool isGone(const QString &folder) {
    // Anything at the path, folder or file, means it is not gone.
    if (folder.isEmpty() || FileCalls::look(folder).exists)
        return false;
    // Beneath a file nothing can be made: not a folder that has gone.
    QFileInfo above(QFileInfo(folder).absolutePath());
    FileCalls::Look aboveLook = FileCalls::look(above.filePath());
    // Walks up to the nearest entry that exists, stopping at the root.
    while (!aboveLook.exists && !above.isRoot()) {
        above = QFileInfo(above.absolutePath());
        aboveLook = FileCalls::look(above.filePath());
    }
    // Gone only when that entry is a folder: a missing "/mnt/share/out" beneath an existing folder
    // "/mnt/share" is gone; with a file standing on the way it is not.
    return aboveLook.isDir;
}

FolderState prepareFolder(const QString &folder, bool mayMake, QString *error) {
    // With mayMake a missing folder is made like any other.
    if (!mayMake && isGone(folder))
        return FolderState::Missing;
    return makeWritableFolder(folder, error) ? FolderState::Ready : FolderState::Unusable;
}

QString fileNameFor(const QString &sourceFileName, const QString &formatLabel) {
    return withExtension(sourceFileName, formatLabel);
}

QString withExtension(const QString &path, const QString &formatLabel) {
    const int dot = extensionDot(path);
    const QString stem = dot >= 0 ? path.left(dot) : path;
    return stem + QLatin1Char('.') + formatLabel.toLower();
}

QString plainName(const QString &sourcePath, const QString &outputPath) {
    return OutputName::plainName(sourcePath, outputPath);
}

QString withFolder(const QString &path, const QString &folder) {
    QString result = folder;
    // An empty folder gives the bare file name.
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + fileName(path);
}

QString fileName(const QString &path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString resolved(const QString &path) {
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QString canonical = FileCalls::canonicalPath(path);
    if (!canonical.isEmpty())
        return canonical;
    // Not there yet: resolve its folder, which usually exists.
    const QString folder = FileCalls::canonicalPath(info.absolutePath());
    // Example: "/link/new.mp4", with /link a link to /data, gives "/data/new.mp4".
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    // When neither the path nor its folder resolves: a cleaned absolute path, links not followed.
    return QDir::cleanPath(info.absoluteFilePath());
}

QString noFreeNameText(const QString &path) {
    return QCoreApplication::translate("MainWindow",
                                       "No output name is left for %1: the name and every "
                                       "numbered name after it are taken, and no file is "
                                       "written over.")
        .arg(path);
}

} // namespace OutputPaths
