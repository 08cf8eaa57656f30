#include "ffmpegchild.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>

#include "conversion/korvexline.h"
#include "mediamodule.h"
#include "platform/writeall.h"

#ifndef KORVEX_FFMPEG
#error "KORVEX_FFMPEG names the ffmpeg program korvex runs"
#endif

namespace {

// The output's descriptor in ffmpeg, the first after the standard three.
constexpr int kOutputDescriptor = 3;

} // namespace

const char *FfmpegChild::program() {
    return KORVEX_FFMPEG;
}

QString FfmpegChild::outputPath() {
    return QStringLiteral("/proc/self/fd/%1").arg(kOutputDescriptor);
}

pid_t FfmpegChild::start(const QStringList &arguments, int errorWrite, int output) {
    // Everything the child needs is made before fork().
    QList<QByteArray> storage;
    storage << QByteArrayLiteral("ffmpeg");
    for (const QString &argument : arguments)
        storage << QFile::encodeName(argument);
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // No handler of korvex's may run in the child before it has the
    // defaults back.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &all, &previous);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        dup2(errorWrite, STDERR_FILENO);
        // dup2() onto itself would keep the close-on-exec flag.
        if (output == kOutputDescriptor)
            fcntl(output, F_SETFD, 0);
        else
            dup2(output, kOutputDescriptor);
        // Never looked up through PATH: the ffmpeg korvex was built and
        // checked against, whatever the caller's PATH holds.
        execv(program(), argv.data());
        const char *why = std::strerror(errno);
        const char words[] = "cannot start ffmpeg: ";
        writeAll(STDERR_FILENO, KorvexLine::kVerdictOpening,
                 sizeof KorvexLine::kVerdictOpening - 1);
        writeAll(STDERR_FILENO, words, sizeof words - 1);
        writeAll(STDERR_FILENO, why, std::strlen(why));
        writeAll(STDERR_FILENO, "\n", 1);
        _exit(127);
    }
    const int forkError = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // The media module, which reads the output back, loads while ffmpeg
    // runs: loading it sooner would hold up the job's own work (the
    // loader's lock is also taken by the first use of a thread's storage).
    if (child > 0)
        MediaModule::startLoading();
    errno = forkError;
    return child;
}
