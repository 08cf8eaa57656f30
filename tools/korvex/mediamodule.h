#pragma once

#include <QString>

#include "probe.h"

struct MediaLibrary;

// Loads korvex's media module (MediaLibrary), which lies in the "lib" folder
// beside korvex, found through the system's link to the running program as
// the profile folder is. Loading it and the FFmpeg libraries behind it takes
// longer than most of a short job's own work, and a job whose answers are
// remembered (MediaAnswers) needs it only to read its output back: it then
// loads on a thread of its own while ffmpeg runs.
class MediaModule {
public:
    // Begins loading in the background, once; library() and read() begin
    // it too.
    static void startLoading();
    // The module's table once it is loaded; nullptr when it cannot be.
    static const MediaLibrary *library();
    // Why the module could not be loaded; empty while it loads and once
    // it has.
    static QString failure();
    static QString path();
    // Reads the file through the module; a file read for its facts (not
    // exactDuration) is remembered for the jobs that follow. A module that
    // cannot be loaded leaves the file unread, the reason as its error.
    static Probe::Media read(const QString &path, bool exactDuration);
};
