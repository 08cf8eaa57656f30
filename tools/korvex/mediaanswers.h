#pragma once

#include <ctime>

#include <sys/stat.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include "probe.h"

// What korvex's media module answered before (MediaLibrary), kept for the
// next korvex of the same user: how the encoders and muxers behave, and the
// facts of the files read for their facts, such as the main program's probe
// of each file it lists. A job whose answers are all here starts ffmpeg
// without waiting for the module.
//
// Kept in a folder under $XDG_RUNTIME_DIR that is this user's alone (mode
// 0700; anything else there is not trusted, and without that folder nothing
// is kept). An answer counts only for the very build of korvex, its module
// and the FFmpeg libraries that gave it, and a file's facts only for the
// file as it was: the same name, device, inode, size and times of change to
// the nanosecond. A file changed within kSettleSeconds of its reading
// could change again unseen within its clock's step: it is not kept.
class MediaAnswers {
public:
    static constexpr int kSettleSeconds = 3;

    // The answer kept for the question; false when there is none.
    static bool recall(const QStringList &question, QString *answer);
    // Kept by keep(), with whatever else this korvex learnt.
    static void remember(const QStringList &question, const QString &answer);
    // Writes the answers learnt since the start, once, as korvex ends;
    // nothing when it learnt none.
    static void keep();

    // The facts kept for the file at path as it now is; false when there
    // are none.
    static bool knownFacts(const QString &path, Probe::Media *media);
    // Keeps the facts read from path, which before stated as the reading
    // began at start.
    static void rememberFacts(const QString &path, const struct stat &before, const timespec &start,
                              const Probe::Media &media);

    // The module has loaded these FFmpeg library files: what was kept for
    // another build is forgotten.
    static void useLibraries(const QStringList &files);

private:
    MediaAnswers();
    static MediaAnswers &instance();
    QString factsFile(const QString &path, const QString &identity) const;

    QString m_folder;        // empty: nothing is kept
    QStringList m_libraries; // the FFmpeg libraries' files the answers are from
    QString m_build;         // the build they are from; empty: not known
    QHash<QString, QString> m_answers;
    bool m_learnt = false; // answers not yet written
};
