#include "job.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "argumenttranslator.h"
#include "conversion/korvexline.h"
#include "conversion/logokind.h"
#include "conversion/partfilename.h"
#include "ffmpegchild.h"
#include "fielddetector.h"
#include "folders/outputname.h"
#include "mediamodule.h"
#include "platform/filepublish.h"
#include "platform/heldfile.h"
#include "platform/writeall.h"
#include "platform/writerlock.h"
#include "probe.h"
#include "wrapperscript.h"

namespace {

// Set from the signal handler; before anything needs cleaning up, a stop
// request simply ends the process.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_cleanupArmed = 0;
int g_wakeWrite = -1;

void onStopSignal(int signal) {
    g_signal = signal;
    if (!g_cleanupArmed)
        _exit(Job::Stopped);
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        const ssize_t ignored = write(g_wakeWrite, &byte, 1);
        (void)ignored;
    }
}

constexpr qint64 kMaxScriptBytes = 64 * 1024;
constexpr int kReadBufferBytes = 64 * 1024;
// The main program reads its text in chunks; a failure notice that shares a
// chunk with a progress line goes unnoticed, so it waits this long after one.
constexpr qint64 kFailureGapMs = 250;
// An output this much shorter than its source was cut off.
constexpr double kShortSeconds = 0.5;
constexpr double kShortFraction = 0.05;

qint64 nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A file under one of this job's own names that nobody writes: another
// user's stays, whatever it is called.
bool isOursAndFree(const QString &path) {
    const WriterLock::Facts facts = WriterLock::factsOf(path);
    return facts.ours && facts.lock != WriterLock::State::Held;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

bool statFile(const QString &path, struct stat *info) {
    return ::stat(native(path).constData(), info) == 0;
}

QByteArray writeFailureText(const QString &output, const QString &reason) {
    // "Operation not permitted" is the words the main program looks for to
    // mark a job whose output could not be written.
    QString text = KorvexLine::verdict(QStringLiteral("cannot write '%1': %2").arg(output, reason));
    if (reason != systemError(EPERM))
        text += QStringLiteral(" (%1)").arg(systemError(EPERM));
    return text.toUtf8();
}

// The signals that stop a job.
sigset_t stopSignals() {
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGHUP);
    return stopping;
}

} // namespace

Job::Job(const QStringList &arguments) : m_arguments(arguments) {}

QString Job::temporaryPath(const QString &outputPath, qint64 pid) {
    return PartFileName::forOutput(outputPath, pid);
}

void Job::say(const QByteArray &text) {
    if (m_callerGone)
        return;
    if (writeAll(STDERR_FILENO, text.constData(), size_t(text.size())) == EPIPE)
        m_callerGone = true;
}

int Job::run() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A caller that goes away shows as a failed write, handled like a stop.
    signal(SIGPIPE, SIG_IGN);

    int exitCode = Success;
    if (!prepare(&exitCode))
        return exitCode;
    return execute();
}

bool Job::refuseSameFile(const QStringList &sources) {
    struct stat out;
    if (!statFile(m_output, &out))
        return false;
    for (const QString &source : sources) {
        struct stat in;
        if (source.isEmpty() || !statFile(source, &in))
            continue;
        // The same inode catches links, other spellings of the path and
        // names that differ only in case on such file systems.
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            say(KorvexLine::verdict(QStringLiteral("the output '%1' is the source '%2' itself; "
                                                   "choose another output name\n")
                                        .arg(m_output, source))
                    .toUtf8());
            return true;
        }
    }
    return false;
}

bool Job::prepare(int *exitCode) {
    QString error;
    if (!JobRequest::parse(m_arguments, &m_request, &error))
        return endEarly(Refused, error, exitCode);
    // Told now, before the field check and the part file: no other ffmpeg
    // stands in for the one korvex is built for.
    if (::access(FfmpegChild::program(), X_OK) != 0)
        return endEarly(Failed,
                        QStringLiteral("the ffmpeg program %1 is missing or cannot be run (%2); "
                                       "'%3' was not written")
                            .arg(QFile::decodeName(FfmpegChild::program()), systemError(errno),
                                 m_request.output),
                        exitCode);
    m_input = QFileInfo(m_request.input).absoluteFilePath();
    m_source = m_input;

    WrapperScript script;
    QStringList logoInputOptions;
    const bool usesScript =
        QFileInfo(m_input).suffix().compare(QLatin1String("avs"), Qt::CaseInsensitive) == 0;
    if (usesScript &&
        !(readScript(&script, exitCode) && readLogo(script, &logoInputOptions, exitCode)))
        return false;

    const Probe::Media media = Probe::read(m_source);
    if (!media.opened)
        return endEarly(
            Failed,
            QStringLiteral("%1: %2").arg(usesScript ? m_source : m_request.input, media.error),
            exitCode);
    if (!media.hasVideo() && !media.hasAudio())
        return endEarly(Failed, QStringLiteral("%1: no audio or video stream found").arg(m_source),
                        exitCode);
    if (!checkOutput(script.logoPath, exitCode))
        return false;
    m_temporary = temporaryPath(m_output, getpid());
    return buildCommand(media, usesScript ? &script : nullptr, logoInputOptions, exitCode);
}

bool Job::endEarly(ExitCode code, const QString &reason, int *exitCode) {
    say(KorvexLine::verdict(reason + QLatin1Char('\n')).toUtf8());
    *exitCode = code;
    return false;
}

bool Job::readScript(WrapperScript *script, int *exitCode) {
    QFile file(m_input);
    const QFileInfo info(m_input);
    if (!info.isFile() || info.size() > kMaxScriptBytes || !file.open(QIODevice::ReadOnly))
        return endEarly(
            info.exists() ? Refused : Failed,
            QStringLiteral("%1: %2").arg(
                m_request.input, info.exists() ? QStringLiteral("not a script that korvex can read")
                                               : systemError(ENOENT)),
            exitCode);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return endEarly(Refused,
                        QStringLiteral("%1: the script is not UTF-8 text").arg(m_request.input),
                        exitCode);
    QString error;
    if (!WrapperScript::parse(text, info.absolutePath(), script, &error))
        return endEarly(Refused,
                        QStringLiteral("%1: %2; the script is refused").arg(m_request.input, error),
                        exitCode);
    m_source = script->sourcePath;
    return true;
}

bool Job::readLogo(const WrapperScript &script, QStringList *logoInputOptions, int *exitCode) {
    if (script.logoPath.isEmpty())
        return true;
    if (!QFileInfo(script.logoPath).isReadable())
        return endEarly(Failed,
                        QStringLiteral("the logo picture '%1' cannot be read").arg(script.logoPath),
                        exitCode);
    const Probe::Media logo = Probe::read(script.logoPath);
    if (!logo.opened)
        return endEarly(Failed,
                        QStringLiteral("the logo picture '%1' cannot be read: %2")
                            .arg(script.logoPath, logo.error),
                        exitCode);
    // Read only as a picture of the kinds the editor offers, by what it
    // holds: a drawing would draw the files it names into it.
    QFile head(script.logoPath);
    const QString refused = LogoKind::refusal(
        head.open(QIODevice::ReadOnly) ? head.read(LogoKind::kHeadBytes) : QByteArray());
    if (!refused.isEmpty())
        return endEarly(Failed,
                        QStringLiteral("the logo picture '%1' cannot be read: %2")
                            .arg(script.logoPath, refused),
                        exitCode);
    *logoInputOptions = logo.inputOptions;
    return true;
}

bool Job::checkOutput(const QString &logoPath, int *exitCode) {
    m_output = QFileInfo(m_request.output).absoluteFilePath();
    if (QFileInfo(m_output).isDir())
        return endEarly(Refused, QStringLiteral("the output '%1' is a folder").arg(m_output),
                        exitCode);
    if (refuseSameFile({m_input, m_source, logoPath})) {
        *exitCode = Refused;
        return false;
    }
    if (!m_request.overwrite && QFileInfo::exists(m_output))
        return endEarly(Failed, QStringLiteral("File '%1' already exists. Exiting.").arg(m_output),
                        exitCode);
    return true;
}

bool Job::buildCommand(const Probe::Media &media, const WrapperScript *script,
                       const QStringList &logoInputOptions, int *exitCode) {
    QString error;
    const DeviceLimits device = DeviceLimits::forJob(m_request);
    const auto translate = [&](const SourceFacts &facts) {
        ArgumentTranslator translator(m_request, facts);
        translator.setDevice(device);
        if (script)
            translator.setScript(*script, logoInputOptions);
        return translator.translate(m_source, FfmpegChild::outputPath(), &m_command, &error);
    };
    SourceFacts facts = SourceFacts::from(media);
    // The job as translated tells whether it writes a picture and for how
    // long, which bounds the look at the source's fields.
    bool translated = translate(facts);
    if (translated && FieldDetector::settle(m_source, m_command, &facts))
        translated = translate(facts);
    // Without its media module korvex lacks the answers that the translation
    // asked of the libraries.
    const QString unloaded = MediaModule::failure();
    if (!unloaded.isEmpty())
        return endEarly(Failed, unloaded, exitCode);
    if (!translated)
        return endEarly(Refused, error, exitCode);
    for (const QString &note : m_command.notes)
        say(KorvexLine::note(note + QLatin1Char('\n')).toUtf8());
    if (!m_command.lack.isEmpty())
        say(KorvexLine::lack(m_command.lack + QLatin1Char('\n')).toUtf8());
    return true;
}

void Job::sweepStaleTemporaries() const {
    // Left behind by a korvex of this computer that was killed outright; a
    // shared folder also holds other computers' and users' unfinished files.
    // A job killed while it gave its file a name may have left it whole
    // beside an empty claim of that name, under another output's name.
    const QFileInfo info(m_output);
    PartFileName::sweep(info.absolutePath(), info.fileName(), PartFileName::WholeParts::Finish);
}

void Job::clearNamesake(const QString &path) const {
    // A namesake of an earlier process with this id, where the system tells
    // neither the boot nor the start of a process; one that is still
    // written, or another user's, is left alone.
    if (isOursAndFree(path))
        ::unlink(native(path).constData());
}

int Job::makePartFile() {
    constexpr int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        clearNamesake(m_temporary);
        const int error = m_part.create(m_temporary);
        // Our own file stood there a moment ago: whatever holds the name
        // now came in its place.
        if (error == EEXIST && attempt > 0)
            return HeldFile::kNameLost;
        if (error != 0)
            return error;
        WriterLock::hold(m_part.descriptor());
        // A sweep that came between the file's start and its lock took it,
        // or someone else put another file in its place.
        if (m_part.isAt(m_temporary))
            return 0;
    }
    return ENOENT;
}

int Job::tryPublishing() const {
    // An empty file of ours takes a second name of ours, the way the output
    // will get its own, before anything is converted; then it goes again.
    const QString probe = PartFileName::probeFor(m_output, getpid());
    const QString named = PartFileName::probeFor(probe, getpid());
    if (probe == m_temporary || named == m_temporary || named == probe)
        return 0;
    clearNamesake(probe);
    clearNamesake(named);
    HeldFile trial;
    int error = trial.create(probe);
    if (error == 0)
        error = FilePublish::withoutReplacing(trial, named);
    trial.remove();
    return error;
}

int Job::execute() {
    sweepStaleTemporaries();
    g_cleanupArmed = 1;
    if (g_signal)
        return Stopped;
    const int unready = holdPartFile();
    if (unready != Success)
        return unready;

    int wake[2];
    int errPipe[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        m_part.remove();
        say(KorvexLine::verdict(QStringLiteral("cannot start ffmpeg: %1\n").arg(systemError(errno)))
                .toUtf8());
        return Failed;
    }
    g_wakeWrite = wake[1];

    const pid_t child = FfmpegChild::start(m_command.arguments, errPipe[1], m_part.descriptor());
    ::close(errPipe[1]);
    if (child < 0) {
        ::close(errPipe[0]);
        m_part.remove();
        say(KorvexLine::verdict(QStringLiteral("cannot start ffmpeg: %1\n").arg(systemError(errno)))
                .toUtf8());
        return Failed;
    }
    relayUntilEnd(child, errPipe[0], wake[0]);
    ::close(errPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (g_signal || m_callerGone)
        return finishAfterStop();
    return verifyAndPublish(status);
}

int Job::holdPartFile() {
    const int made = makePartFile();
    // Found out now rather than after the whole conversion.
    const int unusable = made == 0 ? tryPublishing() : 0;
    // A name taken meanwhile is someone else's doing, not the drive's.
    const int failed = made != 0 ? made : unusable == HeldFile::kNameLost ? unusable : 0;
    if (failed != 0) {
        m_part.remove();
        say(writeFailureText(m_output, HeldFile::reasonText(failed)) + '\n');
        return Failed;
    }
    if (unusable != 0) {
        m_part.remove();
        say(writeFailureText(m_output, QStringLiteral("the drive cannot give a finished file its "
                                                      "name without the risk of replacing "
                                                      "another (%1)")
                                           .arg(HeldFile::reasonText(unusable))) +
            '\n');
        return Refused;
    }
    return Success;
}

void Job::relayUntilEnd(pid_t child, int errRead, int wakeRead) {
    std::vector<char> buffer(kReadBufferBytes);
    bool killed = false;
    for (;;) {
        if ((g_signal || m_callerGone) && !killed) {
            // The output is thrown away, so there is nothing for ffmpeg to finish.
            ::kill(child, SIGKILL);
            killed = true;
        }
        pollfd fds[2] = {{errRead, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            char drain[64];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(errRead, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (const QByteArray &line : m_log.feed(buffer.data(), n)) {
                if (line.contains("time="))
                    m_lastProgressMs = nowMs();
                say(line);
            }
        }
    }
}

int Job::finishAfterStop() {
    m_part.remove();
    say(KorvexLine::verdict(QStringLiteral("stopped by signal %1; '%2' was not written\n")
                                .arg(int(g_signal))
                                .arg(m_output))
            .toUtf8());
    return Stopped;
}

QString Job::removePart(bool finished) {
    const int error = m_part.remove();
    if (error == 0 || error == ENOENT || error == HeldFile::kNameLost)
        return QString();
    // Kept where a folder that turned read-only holds it: the user learns
    // where, and what it is.
    return QStringLiteral("; the %1 conversion is left in the hidden file '%2', which korvex "
                          "could not remove: %3")
        .arg(finished ? QStringLiteral("finished") : QStringLiteral("unfinished"), m_part.path(),
             systemError(error));
}

int Job::fail(const QByteArray &message, bool finished) {
    const QString kept = removePart(finished);
    if (m_lastProgressMs >= 0) {
        const qint64 wait = kFailureGapMs - (nowMs() - m_lastProgressMs);
        if (wait > 0) {
            const timespec pause = {time_t(wait / 1000), long(wait % 1000) * 1000000L};
            nanosleep(&pause, nullptr);
        }
    }
    say(message + kept.toUtf8() + '\n');
    return Failed;
}

int Job::publish(QString *published) {
    // Another program, or another job, may have saved a file under the name
    // while this one converted: it stays, and the output takes the next free
    // name by the rule the main program names its outputs by.
    *published = m_output;
    int error = publishAs(m_output);
    const QString folder = QFileInfo(m_output).absolutePath() + QLatin1Char('/');
    const QString plain = numberedName();
    const int room = OutputName::roomIn(folder);
    for (int number = 1; error == EEXIST && number <= OutputName::kMaxNumber; ++number) {
        *published = folder + OutputName::numbered(plain, number, room);
        error = publishAs(*published);
    }
    return error;
}

QString Job::numberedName() const {
    // The main program names an output after its source, numbered when the
    // name is taken: such a name is numbered anew from the source's, and a
    // name the user chose from itself.
    const QString own = QFileInfo(m_output).fileName();
    const QString plain = OutputName::plainName(m_source, m_output);
    const qsizetype dot = plain.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? plain : plain.left(dot);
    const QString extension = dot < 0 ? QString() : plain.mid(dot);
    if (!own.startsWith(stem) || !own.endsWith(extension, Qt::CaseInsensitive) ||
        own.size() < stem.size() + extension.size())
        return own;
    const QString number = own.mid(stem.size(), own.size() - stem.size() - extension.size());
    for (const QChar c : number) {
        if (!c.isDigit())
            return own;
    }
    return plain;
}

int Job::publishAs(const QString &path) {
    // Where the drive needs the name claimed first, the file is named whole
    // and after the name it is to take before that: a job ended between the
    // claim and the rename leaves an empty file under the name, which the
    // next job into the folder then knows for ours and gives the whole file.
    const QString whole = PartFileName::wholeFor(m_part.path(), QFileInfo(path).fileName());
    return FilePublish::withoutReplacing(m_part, path, whole);
}

int Job::verifyAndPublish(int status) {
    for (const QByteArray &line : m_log.finish())
        say(line);
    const QString notWritten = QStringLiteral("'%1' was not written").arg(m_output);
    const QByteArray failed = ffmpegFailure(status, notWritten);
    if (!failed.isEmpty())
        return fail(failed);
    // Read back through the descriptor: the file itself, whatever its name
    // has become.
    const Probe::Media out = Probe::read(QFile::decodeName(m_part.descriptorPath()), true);
    double produced = -1;
    const QByteArray unfit = outputFailure(out, notWritten, &produced);
    if (!unfit.isEmpty())
        return fail(unfit);

    // On the drive before it has its name: a stick pulled after "finished"
    // holds the whole file.
    const int unsynced = FilePublish::syncData(m_part.descriptor());
    if (unsynced != 0)
        return fail(writeFailureText(m_output, systemError(unsynced)));
    // A stop from here on comes too late: the file is published and the job
    // ends as done, which the caller learns from the exit code. A stop seen
    // before publishes nothing.
    const sigset_t stopping = stopSignals();
    sigprocmask(SIG_BLOCK, &stopping, nullptr);
    if (g_signal || m_callerGone)
        return finishAfterStop();
    QString published;
    const int error = publish(&published);
    if (error == HeldFile::kNameLost)
        return fail(writeFailureText(
            m_output, QStringLiteral("the hidden file '%1' that it was converted into was taken "
                                     "away, and another file or a link put under its name; "
                                     "that one is left as it is")
                          .arg(m_part.path())));
    if (error != 0)
        return fail(writeFailureText(m_output, systemError(error)), true);
    FilePublish::syncFolder(QFileInfo(published).absolutePath());
    if (published != m_output)
        say(KorvexLine::savedAs(QFileInfo(published).fileName()).toUtf8() + '\n');
    sayFinished(out, produced);
    return Success;
}

QByteArray Job::ffmpegFailure(int status, const QString &notWritten) const {
    if (WIFSIGNALED(status))
        return KorvexLine::verdict(QStringLiteral("ffmpeg ended abnormally (signal %1); %2")
                                       .arg(WTERMSIG(status))
                                       .arg(notWritten))
            .toUtf8();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (m_log.writeFailure()) {
        // ffmpeg names the hidden file; the reason is its last words, when
        // the line has any after the file.
        const QString line = QString::fromUtf8(m_log.writeError());
        const qsizetype colon = line.lastIndexOf(QLatin1String(": "));
        return writeFailureText(m_output, colon < 0 ? line : line.mid(colon + 2));
    }
    if (code != 0)
        return KorvexLine::verdict(QStringLiteral("conversion failed (ffmpeg exit code %1); %2")
                                       .arg(code)
                                       .arg(notWritten))
            .toUtf8();
    return QByteArray();
}

QByteArray Job::outputFailure(const Probe::Media &out, const QString &notWritten,
                              double *produced) const {
    if (!out.opened)
        return KorvexLine::verdict(
                   QStringLiteral("the converted file cannot be read back (%1); %2")
                       .arg(out.error, notWritten))
            .toUtf8();
    if ((m_command.writesVideo && !out.hasVideo()) || (m_command.writesAudio && !out.hasAudio()))
        return KorvexLine::verdict(
                   QStringLiteral("the converted file lacks its %1; %2")
                       .arg(m_command.writesVideo && !out.hasVideo() ? "picture" : "sound",
                            notWritten))
            .toUtf8();

    if (m_command.writesVideo)
        *produced = std::max(*produced, out.durationOf(Probe::Stream::Video));
    if (m_command.writesAudio)
        *produced = std::max(*produced, out.durationOf(Probe::Stream::Audio));
    const double expected = m_command.expectedDuration;
    const bool shortOutput =
        expected > 0 && *produced >= 0 &&
        *produced < expected - std::max(kShortSeconds, kShortFraction * expected);
    if (!m_log.partialFile() && m_log.decodeErrors() == 0 && !shortOutput)
        return QByteArray();
    // The words the main program reads as a failed file.
    QString text = KorvexLine::verdict(
        QStringLiteral("Error while decoding stream: the source is damaged or incomplete"));
    if (shortOutput)
        text += QStringLiteral(" (%1 s of %2 s converted)")
                    .arg(QString::number(*produced, 'f', 2), QString::number(expected, 'f', 2));
    return (text + QStringLiteral("; ") + notWritten).toUtf8();
}

void Job::sayFinished(const Probe::Media &out, double produced) {
    QByteArray progress = m_log.finalProgress();
    if (!progress.contains("time=") || progress.contains("time=N/A")) {
        const double seconds = std::max(0.0, produced);
        progress = QStringLiteral("Lsize=%1kB time=%2 bitrate=%3kbits/s")
                       .arg(out.fileSize / 1024, 8)
                       .arg(QString::number(seconds, 'f', 2))
                       .arg(seconds > 0 ? QString::number(out.fileSize * 8 / seconds / 1000, 'f', 1)
                                        : QStringLiteral("N/A"),
                            6)
                       .toLatin1();
    }
    QByteArray summary = m_log.summary();
    if (summary.isEmpty())
        summary = "video:0kB audio:0kB global headers:0kB muxing overhead 0.000000%";
    // One write: the reader sees "time=" and the summary words together.
    say(progress + '\n' + summary + '\n');
}
