#include "homecheck.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray environmentOr(const char *name, const QByteArray &fallback) {
    const char *value = std::getenv(name);
    return value && *value ? QByteArray(value) : fallback;
}

} // namespace

QByteArrayList HomeCheck::startFolders() {
    const QByteArray home = environmentOr("HOME", QByteArray());
    if (home.isEmpty())
        return {};
    return {home, environmentOr("XDG_CONFIG_HOME", home + "/.config"),
            environmentOr("XDG_CACHE_HOME", home + "/.cache"),
            environmentOr("XDG_DATA_HOME", home + "/.local/share")};
}

HomeCheck::HomeCheck(const QByteArrayList &folders) {
    if (folders.isEmpty()) {
        m_answered = true;
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        // Nothing can be asked: the start goes on as it always did.
        m_answered = true;
        return;
    }
    // Each folder, and a name in it that nothing holds: a drive may answer
    // for what it was asked a moment ago from a cache, never for a new name.
    const QByteArray fresh = "/.quillora-look-" + QByteArray::number(qint64(::getpid()));
    QByteArrayList names;
    for (const QByteArray &folder : folders)
        names << folder << folder + fresh;
    // Made before the child: between fork and its end it makes system calls
    // only.
    QList<const char *> paths;
    for (const QByteArray &name : names)
        paths << name.constData();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        struct stat info;
        for (const char *path : paths)
            ::stat(path, &info);
        ::_exit(EXIT_SUCCESS);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        m_answered = true;
        return;
    }
    m_child = child;
    m_end = ends[0];
}

HomeCheck::~HomeCheck() {
    if (m_end >= 0)
        ::close(m_end);
}

bool HomeCheck::answeredWithin(int ms) {
    if (m_answered)
        return true;
    struct pollfd end = {m_end, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&end, 1, ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    // The child has ended (its end of the pipe went with it).
    while (::waitpid(pid_t(m_child), nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(m_end);
    m_end = -1;
    m_child = -1;
    m_answered = true;
    return true;
}
