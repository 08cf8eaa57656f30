/*
 * Wraps the QProcess that runs the transcoder with pause, resume and stop, pausing through a
 * separate suspender tool run in m_suspender. start() records a part-file path from the output
 * argument and the process id, and takeStalePartFile() hands it over once the process has ended.
 * Pause and resume answer through callbacks. m_suspenderRun numbers the suspender runs so that
 * only the latest run's answer is acted on. m_pausedPid ties the paused state to one process id,
 * so a later job never reads as paused. Every stop variant goes through askToEnd(), which wakes
 * the process group before terminating it.
 */
#include "transcoderjob.h"

#include <QProcess>
#include <QTimer>

#include "conversion/partfilename.h"
#include "conversion/suspenderlisting.h"
#include "filelist/tooltext.h"
#include "folders/processwait.h"
#include "platform/platform.h"

namespace {

const QString kResumeSwitch = QStringLiteral("/r");

} // namespace

// The job holds a reference, so the QProcess must outlive it.
TranscoderJob::TranscoderJob(QProcess &process) : m_process(process) {}

TranscoderJob::~TranscoderJob() {
    // The suspender is ended with its process object: nobody hears of it.
    m_suspender.disconnect();
}

void TranscoderJob::start(const QString &program, const QStringList &arguments) {
    // Cleared before the start so no pause of an earlier job carries over.
    m_pausedPid = 0;
    Platform::useOwnProcessGroup(m_process);
    m_process.start(program, arguments, QIODevice::ReadWrite);
    const qint64 pid = processId();
    // The last argument is taken as the output path. A failed start leaves processId() at 0, and
    // then no part file is tracked.
    m_partFile = pid > 0 && !arguments.isEmpty() ? partFilePath(arguments.last(), pid) : QString();
}

QString TranscoderJob::partFilePath(const QString &outputPath, qint64 pid) {
    return PartFileName::forOutput(outputPath, pid);
}

QString TranscoderJob::takeStalePartFile(bool jobFailed) {
    if (isRunning() || m_partFile.isEmpty())
        return QString();
    // The path is returned only when the job failed, but it is forgotten either way, so a second
    // call returns empty; while the process runs, nothing is returned or cleared.
    const QString stale = jobFailed ? m_partFile : QString();
    m_partFile.clear();
    return stale;
}

bool TranscoderJob::isRunning() const {
    return m_process.state() != QProcess::NotRunning;
}

qint64 TranscoderJob::processId() const {
    return isRunning() ? m_process.processId() : 0;
}

bool TranscoderJob::isPaused() const {
    // Compared with the live id: once the process ends or another starts, this is false even
    // though m_pausedPid still holds the old id.
    return m_pausedPid != 0 && m_pausedPid == processId();
}

bool TranscoderJob::isSuspending() const {
    return m_suspender.state() != QProcess::NotRunning;
}

void TranscoderJob::runSuspender(
    const QString &suspender, const QStringList &arguments,
    std::function<void(bool ok, const QString &problem, int count)> then) {
    // Each run takes a fresh number; the callback drops its answer when a newer run or
    // dropSuspender() has moved the counter on.
    const quint64 run = ++m_suspenderRun;
    ProcessWait::start(m_suspender, suspender, arguments, kToolTimeoutMs, &m_suspender,
                       [this, run, then](const ProcessWait::Ended &ended) {
                           if (run != m_suspenderRun)
                               return;
                           const QString said = decodeToolText(ended.standardError).trimmed();
                           // The tool's own stderr text is preferred as the problem, and the
                           // wait's problem is used only when the tool said nothing. The problem
                           // is emptied on success, while the resume count is read from stderr
                           // either way.
                           const QString problem = said.isEmpty() ? ended.problem : said;
                           then(ended.ok, ended.ok ? QString() : problem,
                                Suspender::resumeCount(decodeToolText(ended.standardError)));
                       });
}

void TranscoderJob::dropSuspender() {
    ++m_suspenderRun;
    if (isSuspending())
        m_suspender.kill();
}

void TranscoderJob::pause(const QString &suspender, Answer answer) {
    const qint64 pid = processId();
    // Refused when no process runs or a suspender run is still going; a job already paused answers
    // success at once without running the tool.
    if (pid <= 0 || isSuspending()) {
        answer(false, pid <= 0 ? QStringLiteral("No conversion runs.")
                               : QStringLiteral("The suspender is still at work."));
        return;
    }
    if (isPaused()) {
        answer(true, QString());
        return;
    }
    runSuspender(suspender, {QString::number(pid)},
                 [this, pid, answer](bool ok, const QString &problem, int) {
                     // The job may have ended while the tool ran. A tool
                     // that stopped the group and then failed or hung must
                     // not leave it held while it is shown going on.
                     const bool held = ok && processId() == pid;
                     if (held)
                         m_pausedPid = pid;
                     else if (processId() == pid)
                         Platform::signalProcessGroup(pid, Platform::GroupSignal::Continue);
                     // For example, ok with the process gone gives false and "The conversion
                     // ended."; a failed tool gives false with its own problem, after the
                     // still-running group has been continued.
                     answer(held, held || !ok ? problem : QStringLiteral("The conversion ended."));
                 });
}

void TranscoderJob::resume(const QString &suspender, Answer answer) {
    if (!isPaused() || isSuspending()) {
        // Clears a paused id left from a process that has ended; while the suspender is busy, a
        // real pause is kept.
        if (!isPaused())
            m_pausedPid = 0;
        answer(false, isSuspending() ? QStringLiteral("The suspender is still at work.")
                                     : QStringLiteral("No conversion is paused."));
        return;
    }
    const QStringList arguments = {QString::number(m_pausedPid), kResumeSwitch};
    // The first run's answer is not final: the runs in resumeAgain follow, and the job counts as
    // still paused only when the first and the last run both failed.
    runSuspender(suspender, arguments, [this, suspender, answer](bool ok, const QString &, int) {
        // A process suspended more than once needs as many resumes; the tool
        // tells how many are still owed.
        resumeAgain(suspender, ok, kMaxResumeRuns, answer);
    });
}

void TranscoderJob::resumeAgain(const QString &suspender, bool firstOk, int runsLeft,
                                Answer answer) {
    const QStringList arguments = {QString::number(m_pausedPid), kResumeSwitch};
    runSuspender(
        suspender, arguments,
        [this, suspender, firstOk, runsLeft, answer](bool ok, const QString &problem, int count) {
            // Each run that reports more than one resume still owed starts another, at most
            // runsLeft more; a count of 1 or 0 ends the chain.
            if (count > 1 && runsLeft > 0) {
                resumeAgain(suspender, firstOk, runsLeft - 1, answer);
                return;
            }
            if (!firstOk && !ok) {
                answer(false, problem);
                return;
            }
            // One success, first or last, clears the paused state, even when runsLeft ran out
            // while the count was still above 1.
            m_pausedPid = 0;
            answer(true, QString());
        });
}

qint64 TranscoderJob::askToEnd() {
    // A suspend landing after the wake-up below would hold the job again.
    dropSuspender();
    // Returns 0 when nothing runs; otherwise it returns the id it terminated, which the callers
    // use for their kill.
    if (!isRunning()) {
        m_pausedPid = 0;
        return 0;
    }
    // A stopped process ignores SIGTERM until it runs again.
    const qint64 pid = m_process.processId();
    Platform::signalProcessGroup(pid, Platform::GroupSignal::Continue);
    // The group was just continued, so the job is no longer held.
    m_pausedPid = 0;
    m_process.terminate();
    return pid;
}

void TranscoderJob::stop(int graceMs) {
    const qint64 pid = askToEnd();
    // Returns once the process finishes within the grace period; otherwise it kills the group and
    // the process and waits again, so the caller may block for up to twice graceMs.
    if (pid == 0 || m_process.waitForFinished(graceMs))
        return;
    Platform::signalProcessGroup(pid, Platform::GroupSignal::Kill);
    m_process.kill();
    m_process.waitForFinished(graceMs);
}

bool TranscoderJob::askToEndWithin(int waitMs) {
    // True when nothing ran or the process finished within waitMs; it never kills.
    return askToEnd() == 0 || m_process.waitForFinished(waitMs);
}

void TranscoderJob::requestStop(int graceMs) {
    const qint64 pid = askToEnd();
    if (pid == 0)
        return;
    // Does not block: the kill is scheduled on a timer bound to m_process, so it is dropped if
    // that object goes away first.
    QTimer::singleShot(graceMs, &m_process, [this, pid] {
        // Only the process this stop was for, never a later job's.
        if (processId() != pid)
            return;
        Platform::signalProcessGroup(pid, Platform::GroupSignal::Kill);
        m_process.kill();
    });
}
