/*
 * Keeps the media module's answers and per-file probe facts across korvex runs, in files under a
 * private runtime folder. One instance, built on first use, loads the answers file. It accepts the
 * file only when the stored build fingerprint still matches the running program, module, loader
 * cache, environment and library files. Otherwise the table starts empty, and nothing is recalled
 * or remembered until useLibraries() names the loaded libraries. Answers stay in memory and are
 * written once by keep(). File facts go straight to one of a fixed set of small files, chosen by
 * hashing path and identity, and both are checked again on reading.
 */
#include "mediaanswers.h"

#include <unistd.h>

#include <QDataStream>
#include <QFile>

#include "mediamodule.h"
#include "platform/safefile.h"

namespace {

// Each file opens with its magic string; a file that starts with anything else is ignored.
const QByteArray kAnswersMagic = QByteArrayLiteral("korvex answers 1");
const QByteArray kFactsMagic = QByteArrayLiteral("korvex facts 1");
constexpr char kFolderName[] = "quillora-korvex";
constexpr char kAnswersFile[] = "answers";
// Files' facts share this many places, by their names: the folder holds a
// bounded number of small files however many files are read.
constexpr uint kFactsPlaces = 4096;
// Fixed so that bytes written by one run decode the same way in the next.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
constexpr char kQuestionSeparator = '\x1f';

QString identityOf(const struct stat &info) {
    // Any change to the file that moves its size, inode, device or either timestamp gives a
    // different string, so a stored identity matches only the unchanged file.
    return QStringLiteral("%1:%2:%3:%4.%5:%6.%7")
        .arg(quint64(info.st_dev))
        .arg(quint64(info.st_ino))
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec))
        .arg(qint64(info.st_ctim.tv_sec))
        .arg(qint64(info.st_ctim.tv_nsec));
}

QString identityOf(const QString &path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("-");
    return identityOf(info);
}

// Everything that decides which code answers: korvex, its module, and the
// FFmpeg libraries the loader would find (which its search path and cache
// decide).
QString buildOf(const QStringList &libraries) {
    QStringList parts = {identityOf(QStringLiteral("/proc/self/exe")),
                         identityOf(MediaModule::path()),
                         identityOf(QStringLiteral("/etc/ld.so.cache")),
                         QString::fromLocal8Bit(qgetenv("LD_LIBRARY_PATH")),
                         QString::fromLocal8Bit(qgetenv("LD_PRELOAD"))};
    for (const QString &library : libraries)
        parts << library << identityOf(library);
    return parts.join(QLatin1Char('\n'));
}

// A folder of this user's alone, or none.
QString privateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A relative or unset variable gives no folder, and then nothing is kept.
    if (!runtime.startsWith('/'))
        return QString();
    const QByteArray folder = runtime + '/' + kFolderName;
    ::mkdir(folder.constData(), S_IRWXU);
    struct stat info;
    // lstat rather than stat, so a symbolic link in the folder's place fails S_ISDIR. The folder
    // must also belong to the effective user and give no access to group or others.
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QString();
    return QFile::decodeName(folder);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    // A missing or unreadable file gives empty bytes, which the stream then fails to read, so
    // callers see nothing kept.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDataStream &operator<<(QDataStream &out, const Probe::Stream &s) {
    // Field order must match operator>> exactly: the stream carries no field names, so changing
    // one side alone misreads every later field.
    return out << int(s.kind) << s.index << s.language << s.codec << s.isDefault << s.bitRate
               << s.duration << s.startTime << s.pixelFormat << s.width << s.height << s.sarNum
               << s.sarDen << s.frameRate << s.variableRate << s.timeBaseDen << s.rotation
               << s.interlaced << s.progressive << s.colorPrimaries << s.colorTransfer
               << s.colorMatrix << s.colorRange << s.sampleRate << s.channels << s.channelLayout
               << s.layoutName << s.sampleFormat;
}

QDataStream &operator>>(QDataStream &in, Probe::Stream &s) {
    int kind = 0;
    in >> kind >> s.index >> s.language >> s.codec >> s.isDefault >> s.bitRate >> s.duration >>
        s.startTime >> s.pixelFormat >> s.width >> s.height >> s.sarNum >> s.sarDen >>
        s.frameRate >> s.variableRate >> s.timeBaseDen >> s.rotation >> s.interlaced >>
        s.progressive >> s.colorPrimaries >> s.colorTransfer >> s.colorMatrix >> s.colorRange >>
        s.sampleRate >> s.channels >> s.channelLayout >> s.layoutName >> s.sampleFormat;
    s.kind = Probe::Stream::Kind(kind);
    return in;
}

QDataStream &operator<<(QDataStream &out, const Probe::Media &m) {
    out << m.opened << m.error << m.formatName << m.duration << m.startTime << m.bitRate
        << m.fileSize << m.truncated << m.inputOptions << m.inputUrl << qint64(m.streams.size());
    for (const Probe::Stream &s : m.streams)
        out << s;
    return out;
}

QDataStream &operator>>(QDataStream &in, Probe::Media &m) {
    qint64 streams = 0;
    in >> m.opened >> m.error >> m.formatName >> m.duration >> m.startTime >> m.bitRate >>
        m.fileSize >> m.truncated >> m.inputOptions >> m.inputUrl >> streams;
    // Stops once the stream goes bad, so a cut-short file does not append empty streams up to a
    // large count; the caller then sees the bad status.
    for (qint64 i = 0; i < streams && in.status() == QDataStream::Ok; ++i) {
        Probe::Stream s;
        in >> s;
        m.streams.append(s);
    }
    return in;
}

} // namespace

// When no private folder exists, every step below is skipped and the instance keeps nothing.
MediaAnswers::MediaAnswers() : m_folder(privateFolder()) {
    if (m_folder.isEmpty())
        return;
    QDataStream in(readAll(m_folder + QLatin1Char('/') + QLatin1String(kAnswersFile)));
    in.setVersion(kStreamVersion);
    QByteArray magic;
    QStringList libraries;
    QString build;
    QHash<QString, QString> answers;
    in >> magic >> libraries >> build >> answers;
    // Kept by this very build: the libraries it names are still the ones
    // the module would load.
    if (in.status() != QDataStream::Ok || magic != kAnswersMagic || build != buildOf(libraries))
        return;
    // The members are filled only from a fully valid file; otherwise m_build stays empty.
    m_libraries = libraries;
    m_build = build;
    m_answers = answers;
}

MediaAnswers &MediaAnswers::instance() {
    // Built on the first call of any static method, so the answers file is read at most once per
    // run.
    static MediaAnswers answers;
    return answers;
}

bool MediaAnswers::recall(const QStringList &question, QString *answer) {
    const MediaAnswers &a = instance();
    const auto found = a.m_answers.constFind(question.join(QLatin1Char(kQuestionSeparator)));
    // An empty m_build means that neither the file nor useLibraries() gave a build, so nothing is
    // recalled.
    if (a.m_build.isEmpty() || found == a.m_answers.constEnd())
        return false;
    *answer = *found;
    return true;
}

void MediaAnswers::remember(const QStringList &question, const QString &answer) {
    MediaAnswers &a = instance();
    if (a.m_build.isEmpty())
        return;
    a.m_answers.insert(question.join(QLatin1Char(kQuestionSeparator)), answer);
    // Tells keep() that there is something to write.
    a.m_learnt = true;
}

void MediaAnswers::useLibraries(const QStringList &files) {
    MediaAnswers &a = instance();
    const QString build = buildOf(files);
    // The same build keeps the answers loaded from the file; a different build drops them all,
    // because they came from other code.
    if (build == a.m_build)
        return;
    a.m_libraries = files;
    a.m_build = build;
    a.m_answers.clear();
}

void MediaAnswers::keep() {
    MediaAnswers &a = instance();
    // Nothing is written without a folder or when no answer was added, so a run that only recalled
    // leaves the file as it was.
    if (a.m_folder.isEmpty() || !a.m_learnt)
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kAnswersMagic << a.m_libraries << a.m_build << a.m_answers;
    SafeFile::replace(a.m_folder + QLatin1Char('/') + QLatin1String(kAnswersFile), bytes);
    a.m_learnt = false;
}

QString MediaAnswers::factsFile(const QString &path, const QString &identity) const {
    // Remainders run from 0 to 4095 in three hex digits: a remainder of 255 gives "facts-0ff". Two
    // files can share a place and overwrite each other's facts. The path and identity stored
    // inside keep such a file from being read as another's.
    const uint place = qHash(path + identity) % kFactsPlaces;
    return m_folder + QStringLiteral("/facts-%1").arg(place, 3, 16, QLatin1Char('0'));
}

bool MediaAnswers::knownFacts(const QString &path, Probe::Media *media) {
    const MediaAnswers &a = instance();
    struct stat info;
    // Facts are looked up only for a file that exists and a build that is known.
    if (a.m_folder.isEmpty() || a.m_build.isEmpty() ||
        ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const QString identity = identityOf(info);
    QDataStream in(readAll(a.factsFile(path, identity)));
    in.setVersion(kStreamVersion);
    QByteArray magic;
    QString build;
    QString keptPath;
    QString keptIdentity;
    Probe::Media kept;
    in >> magic >> build >> keptPath >> keptIdentity >> kept;
    // Every stored key must match: the build that read the facts, and the file's path and current
    // identity.
    if (in.status() != QDataStream::Ok || magic != kFactsMagic || build != a.m_build ||
        keptPath != path || keptIdentity != identity)
        return false;
    *media = kept;
    return true;
}

void MediaAnswers::rememberFacts(const QString &path, const struct stat &before,
                                 const timespec &start, const Probe::Media &media) {
    const MediaAnswers &a = instance();
    // Example: if the reading starts at 1000 s, settled is 997. A file last changed at 997 s is
    // not kept, and one changed at 996 s is.
    const time_t settled = start.tv_sec - kSettleSeconds;
    struct stat after;
    // Also skipped when the file cannot be stated after the reading, or when its identity changed
    // while it was read.
    if (a.m_folder.isEmpty() || a.m_build.isEmpty() || before.st_ctim.tv_sec >= settled ||
        before.st_mtim.tv_sec >= settled ||
        ::stat(QFile::encodeName(path).constData(), &after) != 0 ||
        identityOf(after) != identityOf(before))
        return;
    const QString identity = identityOf(before);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kFactsMagic << a.m_build << path << identity << media;
    SafeFile::replace(a.factsFile(path, identity), bytes);
}
