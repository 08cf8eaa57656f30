/*
 * Runs external tools under a time limit, either by waiting or by being told at the end. run
 * starts a tool and waits through endWithin, which waits, kills and waits again. The painting wait
 * runs a local event loop that a finish, an error once the process has stopped, or a single-shot
 * timer ends. start instead hangs the same kind of watch on a helper object owned by the context.
 * outcomeOf turns the process's final state into the Ended value both ways return.
 */
#include "processwait.h"

#include <memory>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

ProcessWait::Ended outcomeOf(QProcess &process, bool finished, int timeoutMs) {
    ProcessWait::Ended ended;
    // ok needs all of these; the FailedToStart check covers a tool that never ran.
    ended.ok = finished && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0 && process.error() != QProcess::FailedToStart;
    // Read before the branch, so standard error comes back on success as well as failure.
    ended.standardError = process.readAllStandardError();
    if (ended.ok)
        return ended;
    if (!finished || process.error() == QProcess::Timedout)
        ended.problem = QStringLiteral("%1 did not end within %2 s.")
                            .arg(process.program())
                            .arg(timeoutMs / 1000);
    else if (process.error() == QProcess::FailedToStart ||
             process.exitStatus() != QProcess::NormalExit)
        ended.problem = process.errorString();
    else
        ended.problem = QStringLiteral("%1 ended with status %2.")
                            .arg(process.program())
                            .arg(process.exitCode());
    return ended;
}

} // namespace

bool ProcessWait::forFinished(QProcess &process, int timeoutMs)
{
    // Also true for a process that was never started.
    if (process.state() == QProcess::NotRunning)
        return true;

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // errorOccurred can come while the process still runs; the loop quits only once it has
    // stopped.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process] {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    limit.start(timeoutMs);
    // ExcludeUserInputEvents keeps clicks and keys queued until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The state decides, not which signal ended the loop.
    return process.state() == QProcess::NotRunning;
}

bool ProcessWait::endWithin(QProcess &process, int timeoutMs, Waiting waiting)
{
    const auto ended = [&process, waiting](int ms) {
        // The blocking wait checks the state first, so a process already stopped counts as ended.
        return waiting == Waiting::Painting ? forFinished(process, ms)
                                            : process.state() == QProcess::NotRunning ||
                                                  process.waitForFinished(ms);
    };
    if (ended(timeoutMs))
        return true;
    // A tool held by a drive that stops answering cannot even die: the
    // window goes on painting meanwhile, as it did before the kill.
    process.kill();
    // The result of the second wait is ignored: a killed tool is reported as not ended by itself.
    ended(timeoutMs);
    return false;
}

ProcessWait::Ended ProcessWait::run(QProcess &process, const QString &program,
                                    const QStringList &arguments, int timeoutMs, Waiting waiting)
{
    process.start(program, arguments, QIODevice::ReadWrite);
    // A failed start leaves the process not running, so this returns true at once and outcomeOf
    // reports the failure.
    const bool finished = endWithin(process, timeoutMs, waiting);
    return outcomeOf(process, finished, timeoutMs);
}

void ProcessWait::start(QProcess &process, const QString &program, const QStringList &arguments,
                        int timeoutMs, QObject *context, std::function<void(const Ended &)> then) {
    // One watcher a run: its connections and its time limit go with it.
    auto *watch = new QObject(context);
    auto *limit = new QTimer(watch);
    limit->setSingleShot(true);
    // Shared, so end sees whether the timer's kill caused the finish.
    const auto timedOut = std::make_shared<bool>(false);
    QProcess *tool = &process;
    const auto end = [watch, tool, timedOut, timeoutMs, then] {
        if (tool->state() != QProcess::NotRunning)
            return;
        // Disconnected before then runs, so a later signal from the same process cannot call then
        // twice.
        QObject::disconnect(tool, nullptr, watch, nullptr);
        watch->deleteLater();
        // A tool killed by the timer counts as unfinished and is reported as out of time.
        then(outcomeOf(*tool, !*timedOut, timeoutMs));
    };
    QObject::connect(tool, &QProcess::finished, watch, end);
    QObject::connect(tool, &QProcess::errorOccurred, watch, [end](QProcess::ProcessError error) {
        // A crash ends through finished() as well; a tool that never ran does not.
        if (error == QProcess::FailedToStart)
            end();
    });
    QObject::connect(limit, &QTimer::timeout, watch, [tool, timedOut] {
        *timedOut = true;
        tool->kill();
    });
    limit->start(timeoutMs);
    // Started after every connection and the timer are in place, so no signal can come before
    // them.
    process.start(program, arguments, QIODevice::ReadWrite);
}
