#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ffmpegcommand.h"
#include "jobrequest.h"
#include "platform/heldfile.h"
#include "transcoderlog.h"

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
    bool prepare(int *exitCode);
    bool refuseSameFile(const QStringList &sources);
    // Removes a file of ours under path that nobody writes.
    void clearNamesake(const QString &path) const;
    // 0 once the part file is there and held; else the reason.
    int makePartFile();
    // 0 when the output's drive can give it its name without replacing a
    // file; else the reason.
    int tryPublishing() const;
    int execute();
    int finishAfterStop();
    int verifyAndPublish(int status);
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
