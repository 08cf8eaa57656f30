#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ffmpegcommand.h"
#include "jobrequest.h"
#include "platform/heldfile.h"
#include "transcoderlog.h"

struct WrapperScript;
namespace Probe {
struct Media;
}

// One conversion: checks the request, runs ffmpeg on a temporary file beside
// the output, passes its text on, checks the result and only then gives it the
// output's name, never replacing a file that has come under it meanwhile.
// ffmpeg writes into the temporary file that korvex made, through its
// descriptor, and only that file gets the name: in a folder that others
// write into, the temporary's name may be given to another file or to a
// link meanwhile, and the job then fails and leaves that one alone.
// Stopping korvex (SIGTERM, SIGINT, SIGHUP or a closed standard error) ends
// ffmpeg and removes the temporary file, unless the publish has begun: then
// the job ends as done. If korvex is killed outright, ffmpeg dies with it and
// the hidden ".part" file is swept away by the next job on the same output,
// once it is seen that korvex has gone.
//
// A job that does not succeed says why in one line of its own, the last it
// writes: "korvex: REASON". Notes ("korvex: note: ...") never end a job.
class Job {
public:
    enum ExitCode {
        Success = 0,
        Failed = 1,  // the conversion ran and did not give a whole file
        Refused = 2, // nothing was started: the request or the script is unusable
        Stopped = 255
    };

    explicit Job(const QStringList &arguments);
    int run();

    // The hidden name the output is written under until it is complete.
    static QString temporaryPath(const QString &outputPath, qint64 pid);

private:
    // The steps before ffmpeg starts. Each returns false, with the exit code
    // set, when the job ends there.
    bool prepare(int *exitCode);
    // Says why the job ends before ffmpeg starts, as its last line, and
    // gives its exit code; false, for the steps to return.
    bool endEarly(ExitCode code, const QString &reason, int *exitCode);
    // The wrapper script the request names, and the source it reads.
    bool readScript(WrapperScript *script, int *exitCode);
    // The script's logo picture, if it has one: only of the kinds korvex
    // reads. How ffmpeg must read it goes to logoInputOptions.
    bool readLogo(const WrapperScript &script, QStringList *logoInputOptions, int *exitCode);
    // An output name that is no folder, no source of the job (logoPath
    // among them) and, unless the request overwrites, no file yet.
    bool checkOutput(const QString &logoPath, int *exitCode);
    bool refuseSameFile(const QStringList &sources);
    // The ffmpeg command for the source, and the script when there is one.
    bool buildCommand(const Probe::Media &media, const WrapperScript *script,
                      const QStringList &logoInputOptions, int *exitCode);
    // Removes a file of ours under path that nobody writes.
    void clearNamesake(const QString &path) const;
    // 0 once the part file is there and held; else the reason.
    int makePartFile();
    // 0 when the output's drive can give it its name without replacing a
    // file; else the reason.
    int tryPublishing() const;
    int execute();
    // Success once the part file is there and held on a drive that can give
    // it the output's name; else the job's exit code, the reason said.
    int holdPartFile();
    // Passes ffmpeg's text on (errRead) until ffmpeg closes it; a stop, or a
    // caller gone, kills ffmpeg on the way. wakeRead: the signal handler's
    // pipe.
    void relayUntilEnd(pid_t child, int errRead, int wakeRead);
    int finishAfterStop();
    int verifyAndPublish(int status);
    // Why ffmpeg's run, ended with status, gave no output; empty when it did.
    QByteArray ffmpegFailure(int status, const QString &notWritten) const;
    // Why the output as read back (out) is not the whole conversion; empty
    // when it is. produced: how long the output lasts, -1 when unknown.
    QByteArray outputFailure(const Probe::Media &out, const QString &notWritten,
                             double *produced) const;
    // The last progress line and the summary, which tell the caller the job
    // is done.
    void sayFinished(const Probe::Media &out, double produced);
    // 0 once the output is there, under its own name or the next free one
    // (published); otherwise the reason.
    int publish(QString *published);
    int publishAs(const QString &path);
    // The name that the output's numbered names are made from.
    QString numberedName() const;
    // Takes the part file away; what the user must be told when it stays.
    QString removePart(bool finished);
    // finished: the conversion is whole, only its name is missing.
    int fail(const QByteArray &message, bool finished = false);
    void say(const QByteArray &text);
    void sweepStaleTemporaries() const;

    QStringList m_arguments;
    JobRequest m_request;
    QString m_input;     // absolute: the source or the script
    QString m_source;    // absolute: the media file itself
    QString m_output;    // absolute
    QString m_temporary; // the part file's name
    // Open while the job lasts, ffmpeg writing into it: it holds the part
    // file's lock.
    HeldFile m_part;
    FfmpegCommand m_command;
    qint64 m_lastProgressMs = -1;
    bool m_callerGone = false;
    TranscoderLog m_log;
};
