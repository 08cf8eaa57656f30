#include "qthomefiles.h"

#include <atomic>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "mainwindow/ownfilesworker.h"
#include "platform/filecalls.h"
#include "platform/platform.h"

namespace {

const QString kDialogStateName = QStringLiteral("QtProject.conf");
// Where the desktop's data folders are when the environment names none.
const QString kUsualDataFolders = QStringLiteral("/usr/local/share/:/usr/share/");
// A compose file of the locale's own sequences alone.
constexpr char kLocaleCompose[] = "include \"%L\"\n";
// Far above any dialog state or compose file.
constexpr qint64 kMaxStateBytes = 4 * 1024 * 1024;

struct DialogState {
    QString home;  // the home's file
    QString local; // Qt's copy
    // The home's file was read into the copy (or there was none): the
    // copy may be written back.
    std::atomic<bool> homeRead{false};
    QByteArray written; // the worker's: what the home's file holds
};

// Never destroyed: the worker may still reach it while the program ends.
DialogState &dialogState() {
    static DialogState *const state = new DialogState;
    return *state;
}

void readHomeState() {
    DialogState &state = dialogState();
    QByteArray bytes;
    const int error = FileCalls::readWhole(state.home, &bytes, kMaxStateBytes);
    if (error != 0 && error != ENOENT)
        return;
    // A dialog opened before the home answered has made the copy its own:
    // what it writes would replace the home's without what that holds.
    if (error == 0 && FileCalls::writeNewUnsynced(state.local, bytes) != 0)
        return;
    state.written = bytes;
    state.homeRead = true;
}

// The compose sequences the user keeps in the home ($XDG_CONFIG_HOME/XCompose
// or ~/.XCompose, the first there), as Qt's compose input would read them
// at the first key press; none stand for the locale's own ("%L").
void readHomeCompose(const QStringList &homeFiles, const QString &local) {
    for (const QString &file : homeFiles) {
        QByteArray bytes;
        const int error = FileCalls::readWhole(file, &bytes, kMaxStateBytes);
        if (error == ENOENT)
            continue;
        if (error == 0)
            FileCalls::replace(local, bytes);
        return;
    }
}

void writeHomeState() {
    DialogState &state = dialogState();
    if (!state.homeRead)
        return;
    QByteArray bytes;
    if (FileCalls::readWhole(state.local, &bytes, kMaxStateBytes) != 0 || bytes == state.written)
        return;
    if (FileCalls::makePath(QFileInfo(state.home).absolutePath()) &&
        FileCalls::replace(state.home, bytes))
        state.written = bytes;
}

// The system's data folders' "icons", none of them within home: where icon
// and pointer themes are looked for.
QStringList systemIconFolders(const QString &dataFolders, const QString &home) {
    const QString homeFolder = QDir::cleanPath(home);
    QStringList folders;
    const QString listed = dataFolders.isEmpty() ? kUsualDataFolders : dataFolders;
    for (const QString &data : listed.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(data);
        if (clean == homeFolder || clean.startsWith(homeFolder + QLatin1Char('/')))
            continue;
        folders << clean + QStringLiteral("/icons");
    }
    return folders;
}

// Qt's compose input reads the file that XCOMPOSEFILE names at the first
// key press, and only without one the home's: a copy of the home's stands
// in for it, the locale's own sequences until the home has given its own.
void keepComposeLocal(const QString &folder) {
    if (qEnvironmentVariableIsSet("XCOMPOSEFILE"))
        return;
    const QString local = folder + QStringLiteral("/XCompose");
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(kLocaleCompose) != qint64(qstrlen(kLocaleCompose)))
        return;
    file.close();
    qputenv("XCOMPOSEFILE", QFile::encodeName(local));
    const QStringList homeFiles = {
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/XCompose"),
        QDir::homePath() + QStringLiteral("/.XCompose")};
    OwnFilesWorker::instance().post([homeFiles, local] { readHomeCompose(homeFiles, local); });
}

// The pointer's pictures are read by libXcursor on the window's thread, at
// each shape's first use, and without XCURSOR_PATH it looks in the home's
// icon folders first. It takes the path once, at the first picture.
void keepPointersLocal(const QStringList &iconFolders) {
    if (qEnvironmentVariableIsSet("XCURSOR_PATH"))
        return;
    const QStringList folders = iconFolders + QStringList{QStringLiteral("/usr/share/pixmaps")};
    qputenv("XCURSOR_PATH", QFile::encodeName(folders.join(QLatin1Char(':'))));
}

} // namespace

void QtHomeFiles::keepOffTheWindow() {
    const QStringList iconFolders =
        systemIconFolders(qEnvironmentVariable("XDG_DATA_DIRS"), QDir::homePath());
    // And Qt's own.
    QIcon::setThemeSearchPaths(iconFolders + QStringList{QStringLiteral(":/icons")});
    keepPointersLocal(iconFolders);

    const QString own = Platform::localPrivateDir();
    if (own.isEmpty())
        return;
    const QString folder = own + QStringLiteral("/qt");
    if (!QDir().mkpath(folder))
        return;
    keepComposeLocal(folder);
    DialogState &state = dialogState();
    state.home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QLatin1Char('/') + kDialogStateName;
    state.local = folder + QLatin1Char('/') + kDialogStateName;
    // Left by an earlier run: the home's file may have changed since.
    QFile::remove(state.local);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    OwnFilesWorker::instance().post(readHomeState);
}

void QtHomeFiles::saveDialogState() {
    if (!dialogState().local.isEmpty())
        OwnFilesWorker::instance().post(writeHomeState);
}
