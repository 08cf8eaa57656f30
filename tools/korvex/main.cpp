// korvex: the transcoder of Quillora.
//
//   korvex -i FILE                 describe FILE on standard error
//   korvex [-ss S -t T] -i INPUT [options] OUTPUT
//                                  convert INPUT (a media file or one of the
//                                  program's AviSynth scripts) into OUTPUT
//
// Exit codes: 0 done; 1 the file could not be read or converted; 2 the request
// was refused before anything started; 255 stopped by a signal.

#include <cstring>
#include <mutex>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

extern "C" {
#include <libavutil/log.h>
}

#include <QFile>
#include <QStringList>

#include "conversion/korvexline.h"
#include "job.h"
#include "jobrequest.h"
#include "mediaanswers.h"
#include "mediamodule.h"
#include "platform/writeall.h"
#include "probe.h"

namespace {

// The libraries' own complaints (a misdetected format, a broken header) are
// kept and shown in front of the probe text, so that the whole answer leaves
// in one piece. The decoders of the look at the fields log from threads of
// their own, several at once: the kept text has a lock.
std::mutex g_libraryLogMutex;
QByteArray g_libraryLog; // g_libraryLogMutex

// The library's words for a file whose format reads other files: the whole
// list of the formats that it may be, which the refusal says better.
constexpr char kFormatRefusal[] = "Format not on whitelist";

void keepLibraryLog(void *context, int level, const char *format, va_list args) {
    if (level > AV_LOG_ERROR ||
        std::strncmp(format, kFormatRefusal, sizeof kFormatRefusal - 1) == 0)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    const std::lock_guard<std::mutex> lock(g_libraryLogMutex);
    if (g_libraryLog.size() < 1024)
        g_libraryLog += line;
}

QByteArray libraryLog() {
    const std::lock_guard<std::mutex> lock(g_libraryLogMutex);
    return g_libraryLog;
}

int probe(const QString &path) {
    // Read anew, never taken from what was kept: the libraries' own words
    // are part of the answer.
    const Probe::Media media = MediaModule::read(path, false);
    QByteArray text = libraryLog();
    int exitCode = 0;
    if (!media.opened) {
        text += (path + QStringLiteral(": ") + media.error + QLatin1Char('\n')).toUtf8();
        exitCode = 1;
    } else if (media.truncated) {
        // Converting it would give a file that stops early: say so now.
        text += (path + QStringLiteral(": partial file: the file ends before its media data "
                                       "does\n"))
                    .toUtf8();
        exitCode = 1;
    } else {
        text += Probe::describe(media).toUtf8();
        if (!media.hasVideo() && !media.hasAudio()) {
            text += (path + QStringLiteral(": no audio or video stream found\n")).toUtf8();
            exitCode = 1;
        }
    }
    writeAll(STDERR_FILENO, text.constData(), size_t(text.size()));
    return exitCode;
}

} // namespace

int main(int argc, char *argv[]) {
    av_log_set_callback(keepLibraryLog);
    QStringList arguments;
    // A name whose bytes are not UTF-8 text cannot be carried through
    // korvex's text; it would be taken for another file's.
    QString unreachable;
    QString why;
    for (int i = 1; i < argc; ++i) {
        arguments << QFile::decodeName(argv[i]);
        if (why.isEmpty()) {
            why = Probe::unreachableName(arguments.last(), argv[i]);
            unreachable = arguments.last();
        }
    }
    const bool probing = JobRequest::isProbe(arguments);
    int exitCode = 0;
    if (!why.isEmpty()) {
        const QString said = unreachable + QStringLiteral(": ") + why;
        const QByteArray text =
            ((probing ? said : KorvexLine::verdict(said)) + QLatin1Char('\n')).toUtf8();
        writeAll(STDERR_FILENO, text.constData(), size_t(text.size()));
        exitCode = probing ? 1 : Job::Refused;
    } else {
        exitCode = probing ? probe(arguments.at(1)) : Job(arguments).run();
    }
    MediaAnswers::keep();
    // Everything has been written straight to the descriptors. The clean-up
    // at exit of the hundred-odd libraries that the codec libraries pull in
    // would only keep the caller waiting.
#ifdef __SANITIZE_ADDRESS__
    // _exit() skips LeakSanitizer's look at exit too: the sanitized build
    // takes it here.
    __lsan_do_leak_check();
#endif
    _exit(exitCode);
}
