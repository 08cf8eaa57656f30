#include "safefile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/filepublish.h"
#include "platform/heldfile.h"
#include "platform/newfilename.h"
#include "platform/writeall.h"

namespace {

constexpr int kMaxLinkDepth = 32;
constexpr long kNanosecondsPerMillisecond = 1000 * 1000;

bool fail(QString *reason, int error) {
    if (reason)
        *reason = SafeFile::reasonText(error);
    return false;
}

QString resolvedPath(const QString &path) {
    QFileInfo info(path);
    for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

qint64 milliseconds(const timespec &time) {
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / kNanosecondsPerMillisecond;
}

// Readers that tell a changed file by its size and modification time (Qt's
// settings cache compares them to the millisecond) must see the new file as
// new, even when it is written within the millisecond of the old one or the
// clock has gone back.
void dateAfter(int fd, const struct stat &old) {
    struct stat now;
    if (::fstat(fd, &now) != 0 || milliseconds(now.st_mtim) > milliseconds(old.st_mtim))
        return;
    const qint64 later = milliseconds(old.st_mtim) + 1;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(later / 1000);
    times[1].tv_nsec = long(later % 1000) * kNanosecondsPerMillisecond;
    ::futimens(fd, times);
}

// Writes bytes into the hidden file beside the one they are for, made here
// and new (NewFileName: a writer that was ended leaves a name that says whose
// it was), through its descriptor alone, and has them on the drive: 0, or
// the reason, and nothing of it left on failure. A file it is to replace
// gives it its mode and an older date.
int writeAside(HeldFile &file, const QString &hidden, const QByteArray &bytes,
               const struct stat *replacing) {
    int error = file.create(hidden);
    if (error != 0)
        return error;
    const int fd = file.descriptor();
    if (replacing)
        ::fchmod(fd, replacing->st_mode & 07777);
    error = writeAll(fd, bytes.constData(), size_t(bytes.size()));
    if (error == 0 && replacing)
        dateAfter(fd, *replacing);
    // The inode's mode and date as well as the data: fsync, not fdatasync.
    // A file of a kind that cannot be synced counts as synced.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0)
        file.remove();
    return error;
}

} // namespace

SafeFile::SafeFile(const QString &path, qint64 size, mode_t mode)
    : m_path(path)
    , m_size(size)
    , m_mode(mode) {}

SafeFile::~SafeFile() {
    discard();
}

int SafeFile::open() {
    return m_file.create(NewFileName::forWrite(m_path, m_size), m_mode);
}

int SafeFile::write(const char *data, qint64 size) {
    const int error = writeAll(m_file.descriptor(), data, size_t(size));
    if (error != 0)
        discard();
    return error;
}

int SafeFile::commit() {
    int error = ::fsync(m_file.descriptor()) != 0 && errno != EINVAL ? errno : 0;
    // A network drive may tell of a failed write only at the close.
    if (error == 0)
        error = m_file.close();
    if (error == 0)
        error = m_file.rename(m_path);
    if (error != 0) {
        discard();
        return error;
    }
    m_committed = true;
    syncFolder(QFileInfo(m_path).absolutePath());
    return 0;
}

void SafeFile::discard() {
    if (!m_committed)
        m_file.remove();
}

QString SafeFile::reasonText(int error) {
    return HeldFile::reasonText(error);
}

int SafeFile::writeNew(const QString &path, const QByteArray &bytes) {
    HeldFile file;
    int error = writeAside(file, NewFileName::forWrite(path, bytes.size()), bytes, nullptr);
    if (error == 0)
        error = FilePublish::withoutReplacing(file, path);
    if (error != 0)
        file.remove();
    return error;
}

void SafeFile::syncFolder(const QString &folder) {
    FilePublish::syncFolder(folder);
}

bool SafeFile::replace(const QString &path, const QByteArray &bytes, QString *reason) {
    const QString target = resolvedPath(path);
    struct stat old;
    const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    HeldFile file;
    int error = writeAside(file, NewFileName::forWrite(target, bytes.size()), bytes,
                           replacing ? &old : nullptr);
    // A network drive may tell of a failed write only at the close.
    if (error == 0)
        error = file.close();
    if (error == 0)
        error = file.rename(target);
    if (error != 0) {
        file.remove();
        return fail(reason, error);
    }
    // Only whether the rename outlives a power cut depends on this: either
    // file, old or new, is whole.
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}
