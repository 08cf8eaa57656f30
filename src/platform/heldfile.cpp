/*
 * Knows a new file by the device and inode that fstat reports for its own descriptor. Each later
 * look at a name compares lstat against that pair. rename and remove close the descriptor first,
 * check the name before acting, and send the rename or unlink through waitingOutBusy. That call
 * retries on EBUSY with doubling pauses.
 */
#include "heldfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

// How long a drive's refusal of a closed file (EBUSY) is waited out, and the
// longest pause between two tries.
constexpr long kBusyWaitMs = 5000;
constexpr long kLongestPauseMs = 100;
constexpr long kNanosecondsPerMillisecond = 1000 * 1000;

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

void pause(long ms) {
    // Splits milliseconds into seconds and nanoseconds, so 1500 gives 1 s and 500,000,000 ns,
    // because nanosleep refuses a nanosecond field of a second or more.
    const timespec time = {time_t(ms / 1000), (ms % 1000) * kNanosecondsPerMillisecond};
    nanosleep(&time, nullptr);
}

} // namespace

HeldFile::~HeldFile() {
    close();
}

int HeldFile::create(const QString &path, mode_t mode) {
    close();
    // Cleared before the open, so a failed create leaves isAt false for every path instead of
    // still matching the previous file.
    m_known = false;
    m_path = path;
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    struct stat file;
    if (::fstat(fd, &file) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(native(path).constData());
        return error;
    }
    m_fd = fd;
    m_known = true;
    m_device = file.st_dev;
    m_inode = file.st_ino;
    return 0;
}

QByteArray HeldFile::descriptorPath() const {
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
}

bool HeldFile::isAt(const QString &path) const {
    struct stat named;
    return m_known && ::lstat(native(path).constData(), &named) == 0 && S_ISREG(named.st_mode) &&
           named.st_dev == m_device && named.st_ino == m_inode;
}

int HeldFile::close() {
    if (m_fd < 0)
        return 0;
    const int closed = ::close(m_fd);
    m_fd = -1;
    // An interrupted close has still let go of the descriptor.
    return closed == 0 || errno == EINTR ? 0 : errno;
}

int HeldFile::rename(const QString &to) {
    const int closed = close();
    if (closed != 0)
        return closed;
    // Checked first, so a name that now leads to another file or a link is not moved.
    if (!isAt(m_path))
        return kNameLost;
    const QByteArray from = native(m_path);
    const QByteArray target = native(to);
    const int error =
        waitingOutBusy([&] { return ::rename(from.constData(), target.constData()) == 0; });
    if (error != 0)
        return error;
    // Another file put under the old name in the moment between the look
    // and the rename has taken the new name: it keeps it, this file has
    // neither.
    if (!isAt(to))
        return kNameLost;
    m_path = to;
    return 0;
}

int HeldFile::remove() {
    const int closed = close();
    if (!isAt(m_path))
        return kNameLost;
    const QByteArray path = native(m_path);
    const int error = waitingOutBusy([&] { return ::unlink(path.constData()) == 0; });
    // A lost name or a failed unlink is reported before a close error, which is returned only when
    // the unlink succeeded.
    return error != 0 ? error : closed;
}

void HeldFile::tookName(const QString &path) {
    m_path = path;
}

QString HeldFile::reasonText(int error) {
    if (error == kNameLost)
        return QStringLiteral("another file or a link took its name while it was written");
    return QString::fromLocal8Bit(std::strerror(error));
}

int HeldFile::waitingOutBusy(const std::function<bool()> &call) {
    long waited = 0;
    long next = 1;
    for (;;) {
        if (call())
            return 0;
        // errno is read straight after call, so call must leave it set whenever it returns false.
        if (errno != EBUSY || waited >= kBusyWaitMs)
            return errno;
        pause(next);
        waited += next;
        // The pauses run 1, 2, 4 and so on up to 64 ms, then 100 ms each. waited first reaches
        // 5000 at 5027 ms, after 56 pauses, so call runs at most 57 times.
        next = std::min(next * 2, kLongestPauseMs);
    }
}
