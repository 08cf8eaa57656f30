/*
 * Runs the korvex program end to end under QtTest and checks what it writes, what it says and what
 * it leaves on disk. Each test builds an argument list with job(), runs it through runKorvex or a
 * QProcess, then checks the output with Probe, with pixel means decoded by ffmpeg, or with SHA-1
 * digests of files that must not change. Every test writes under the one temporary folder m_dir,
 * each in a subfolder of its own. initTestCase fills that folder with the hostile inputs and the
 * copy that the last slot relies on. QtTest runs the slots in the order they are declared, which
 * gives that copy time to settle.
 */
#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include <QtTest>

#include "argumenttranslator.h"
#include "fieldcounter.h"
#include "fielddetector.h"
#include "job.h"
#include "jobrequest.h"
#include "korvexjobsupport.h"
#include "korvextestsupport.h"
#include "mediaanswers.h"
#include "probe.h"
#include "../../support/mediaprograms.h"
#include "../../support/hostilemedia.h"
#include "../../support/smalldisk.h"

// What a korvex job makes of a request: every output format and option, the
// wrapper script, awkward names, and the jobs it refuses or fails, each
// without leaving a file behind. How the job's part file comes to the
// output's name is tst_korvexpublish's.

using namespace KorvexTest;

namespace {

// The mean of each channel over an area of one picture ("gray": one channel,
// "rgb24": three), decoded by ffmpeg itself; empty when nothing was decoded.
QList<double> meanLevels(const QString &file, double at, QRect area, const QString &format) {
    // Builds a filter chain that crops the area first and then converts only that area to the
    // requested pixel format. With QRect(100, 100, 120, 100) and "gray" this gives
    // "crop=120:100:100:100,format=gray".
    const QString filter = QString("crop=%1:%2:%3:%4,format=%5")
                               .arg(area.width())
                               .arg(area.height())
                               .arg(area.x())
                               .arg(area.y())
                               .arg(format);
    // "-ss" comes before "-i", so ffmpeg seeks in the input before decoding. "-frames:v 1" then
    // limits the decode to the one picture at that time. The raw pixels go to stdout as "-".
    QProcess p;
    p.start(MediaPrograms::ffmpeg(),
            {"-v", "error", "-nostdin", "-ss", QString::number(at), "-i", "file:" + file,
             "-frames:v", "1", "-vf", filter, "-f", "rawvideo", "-"});
    // The helper does not check the wait result or the exit code. A failure or a timeout simply
    // leaves stdout short or empty, and the caller sees that as an empty list.
    p.waitForFinished(30000);
    // The raw video is packed bytes with no header. For rgb24 they are interleaved R, G, B per
    // pixel; for gray there is one byte per pixel.
    const QByteArray pixels = p.readAllStandardOutput();
    // Any format other than "gray" is counted as three channels, so only "gray" and "rgb24" give
    // meaningful means.
    const int channels = format == "gray" ? 1 : 3;
    // The division truncates, so a trailing partial pixel is dropped. For example, a 32x32 rgb24
    // crop gives 3072 bytes, which is a count of 1024 pixels.
    const int count = pixels.size() / channels;
    // An empty read, from a failed decode or an area outside the picture, returns an empty list.
    // Callers check the size or use a default value before they read channels.
    if (count == 0)
        return {};
    // Starts one running sum for each channel, all at zero.
    QList<double> sums(channels, 0.0);
    // Byte i belongs to channel i % channels. With rgb24, bytes 0, 3, 6 and so on are red, and
    // bytes 1, 4, 7 and so on are green.
    for (int i = 0; i < count * channels; ++i)
        sums[i % channels] += quint8(pixels.at(i));
    // Divides each sum by the pixel count, so every result is a mean level from 0 to 255.
    for (double &sum : sums)
        sum /= count;
    return sums;
}

// Returns -1 when nothing was decoded. A comparison such as "< 30" on a failed decode would then
// pass, while "after > before + 40" would fail.
double meanLuma(const QString &file, double at, QRect area) {
    // value(0, -1) gives the gray channel's mean, or -1 when the list is empty.
    return meanLevels(file, at, area, "gray").value(0, -1);
}

// What a run of the korvex whose ffmpeg logs its runs gave ffmpeg; empty
// when it failed, and then korvex's own words in `failure`.
QString loggedCommand(const QStringList &arguments, const QString &runs,
                      QByteArray *failure = nullptr) {
    // Removes the log from any earlier call first, so a run that starts no ffmpeg cannot be
    // credited with an old command line.
    QFile::remove(runs);
    QProcess p;
    // Starts from the caller's own environment and adds only the variable that tells the logging
    // ffmpeg where to write.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_TEST_FFMPEG_RUNS", runs);
    p.setProcessEnvironment(env);
    // KORVEX_LOGGED_FFMPEG is a build-time path to the korvex build whose ffmpeg records its runs.
    p.start(QStringLiteral(KORVEX_LOGGED_FFMPEG), arguments);
    // A timeout and a non-zero exit are handled the same way: the caller gets an empty string and,
    // if it asked, korvex's stderr.
    if (!p.waitForFinished(kJobTimeoutMs) || p.exitCode() != 0) {
        if (failure)
            *failure = p.readAllStandardError();
        return {};
    }
    // The whole log is returned, one started ffmpeg per line as looksAtFieldsOnlyWhereTheyCanShow
    // counts it. It is empty if the run started no ffmpeg and so wrote no log.
    QFile file(runs);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether the file last changed long enough ago for korvex to keep its facts.
bool settled(const QString &path) {
    // Uses POSIX stat to read st_ctime, the time of the last change to the file or its inode,
    // which a replacing copy also sets.
    struct stat info;
    // Requires the change to be older than now minus MediaAnswers::kSettleSeconds, with one second
    // more as margin. It is false if stat fails, for example on a missing file.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           info.st_ctime < ::time(nullptr) - MediaAnswers::kSettleSeconds - 1;
}

// A 320x240 script over the source, keeping frames `trim` of it.
Script smallScript(const QString &source, const QString &trim) {
    // Every other Script field keeps its default, so callers set tweak, logo or secondTrim
    // themselves when they need them.
    Script s;
    s.source = source;
    s.width = "320";
    s.height = "240";
    // A crop of the full 320x240 frame from 0, 0, so the plain script leaves the picture
    // unchanged.
    s.crop = "0, 0, 320, 240";
    // The trim is passed through unchecked. Callers give pairs such as "0, 20" or "0, 252".
    s.firstTrim = trim;
    return s;
}

// Returns an empty array when the file cannot be opened. Two missing files therefore compare as
// equal digests.
QByteArray digest(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads the whole file into memory to hash it, which is fine for the short clips used here.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

// QtTest runs the private slots one at a time in the order they are declared here. initTestCase
// runs first and keepsFactsOnlyOfTheFileAsItWas runs last, and the settling of the kept copy
// depends on that order.
class TestKorvexJob : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsIntoEveryFormat_data();
    void convertsIntoEveryFormat();
    void appliesEveryOption_data();
    void appliesEveryOption();
    void honoursBitrates();
    void looksAtFieldsOnlyWhereTheyCanShow_data();
    void looksAtFieldsOnlyWhereTheyCanShow();
    void appliesTheScript();
    void readsAwkwardNames();
    void neverWritesOverTheSource();
    void failsWithoutLeavingAFile_data();
    void failsWithoutLeavingAFile();
    void reportsAnUnwritableOutput();
    void runsOnlyItsOwnFfmpeg();
    void fullDriveIsToldInTheSystemsWords();
    void refusesForeignScripts();
    void convertsAFileOnlyByItself_data();
    void convertsAFileOnlyByItself();
    void saysWhenItsModuleIsMissing();
    void keepsFactsOnlyOfTheFileAsItWas();

private:
    // Removed with everything in it when the test object is destroyed. Each slot uses its own
    // subfolder, such as "formats", "fail" or "kept", so outputs from different slots do not
    // collide.
    QTemporaryDir m_dir;
};

void TestKorvexJob::initTestCase() {
    // Stops the whole run early if the korvex under test or the shared media set is missing. The
    // ".complete" marker is checked rather than each clip.
    QVERIFY(QFileInfo(korvex()).isExecutable());
    QVERIFY(QFileInfo::exists(media(".complete")));
    QVERIFY(m_dir.isValid());
    // Creates the hostile inputs that convertsAFileOnlyByItself reads from the "hostile"
    // subfolder.
    QVERIFY(HostileMedia::make(QDir(m_dir.filePath("hostile"))));
    // Copied first, so that it has long settled by the time the last test
    // function needs a file whose facts korvex keeps.
    QVERIFY(QDir().mkpath(m_dir.filePath("kept")));
    // The copy gets a fresh ctime. The later wait in settled() is short only because this copy is
    // made before every other test runs.
    QVERIFY(QFile::copy(media("av.mp4"), m_dir.filePath("kept/source.mp4")));
}

void TestKorvexJob::convertsIntoEveryFormat_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    // Ends with a space so that it can be joined to an audio part. split with SkipEmptyParts then
    // drops any empty piece that a doubled space would leave.
    const QString x264 = "-vcodec libx264 -fpre x264/libx264-veryfast.ffpreset -threads 0 ";
    const QString faac = "-acodec libfaac -ar 44100 -ab 128K -ac 2";
    const QString lame = "-acodec libmp3lame -ar 44100 -ab 128K -ac 2";
    const QString sized = "-s 320x240 -b 768K -r 25 ";
    // Each row gives the source clip, the options as one string, the output name (whose extension
    // picks the container), and the codec names that Probe should report. An empty name means the
    // stream must be absent.
    auto add = [](const char *name, const QString &source, const QString &options,
                  const QString &output, const QString &video, const QString &audio) {
        // SkipEmptyParts matters here because the joined strings contain doubled spaces, for
        // example where "sized" meets "x264".
        QTest::newRow(name) << source << options.split(' ', Qt::SkipEmptyParts) << output << video
                            << audio;
    };
    // clang-format off
    add("AVI mpeg4",      "av.mp4",       sized + "-vcodec mpeg4 " + lame,                     "a.avi",  "mpeg4",      "mp3");
    add("AVI xvid",       "av.mov",       "-aspect 4:3 -vcodec libxvid -threads 8 " + lame,    "b.avi",  "mpeg4",      "mp3");
    add("AVI divx",       "av.mkv",       "-vcodec msmpeg4 " + lame,                           "c.avi",  "msmpeg4v3",  "mp3");
    add("AVI msmpeg4 v1", "av.wmv",       "-vcodec msmpeg4v1 " + lame,                         "d.avi",  "msmpeg4v2",  "mp3");
    add("AVI mjpeg",      "odd.avi",      "-vcodec mjpeg -acodec pcm_s16le",                   "e.avi",  "mjpeg",      "pcm_s16le");
    add("ASF",            "av.mp4",       sized + "-vcodec msmpeg4 -acodec wmav2 -ab 64K",     "a.asf",  "msmpeg4v3",  "wmav2");
    add("WMV 8",          "av.avi",       "-vcodec wmv2 -acodec wmav2",                        "a.wmv",  "wmv2",       "wmav2");
    add("WMV 7",          "av.flv",       "-vcodec wmv1 -acodec wmav1",                        "b.wmv",  "wmv1",       "wmav1");
    add("WMV from 5.1",   "surround.mp4", "-vcodec wmv2 -acodec wmav2 -ac 6",                  "c.wmv",  "wmv2",       "wmav2");
    add("MP4 h264",       "av.avi",       sized + x264 + faac,                                 "a.mp4",  "h264",       "aac");
    // No audio is expected even though faac is asked for, so the source odd.mp4 gives no audio
    // stream to the output.
    add("MP4 mpeg4",      "odd.mp4",      "-s 175x97 -vcodec mpeg4 " + faac,                   "b.mp4",  "mpeg4",      "");
    add("MOV",            "av.mpg",       x264 + faac,                                         "a.mov",  "h264",       "aac");
    add("MOV mpeg4",      "av.mp4",       "-vcodec mpeg4 " + faac,                             "b.mov",  "mpeg4",      "aac");
    add("M4V",            "av.mp4",       "-s 320x240 -vcodec mpeg4 " + faac,                  "a.m4v",  "mpeg4",      "aac");
    add("MPG mpeg1",      "av.mp4",       sized + "-vcodec mpeg1video -acodec mp2 -ab 100K",   "a.mpg",  "mpeg1video", "mp2");
    add("MPG mpeg2",      "surround.mp4", "-r 15 -vcodec mpeg2video -acodec ac3",              "b.mpg",  "mpeg2video", "ac3");
    add("TS",             "offset.ts",    "-vcodec mpeg2video -acodec mp2",                    "a.ts",   "mpeg2video", "mp2");
    add("TS h264",        "av.mp4",       x264 + faac,                                         "b.ts",   "h264",       "aac");
    add("FLV",            "av.mp4",       "-vcodec flv -acodec libmp3lame -ar 48000",          "a.flv",  "flv1",       "mp3");
    add("MKV",            "wide.mp4",     x264 + faac,                                         "a.mkv",  "h264",       "aac");
    add("3GP h263 amr",   "av.mp4",       "-s 320x240 -vcodec h263 -acodec libopencore_amrnb -ar 44100 -ac 2", "a.3gp", "h263", "amr_nb");
    add("3GP mpeg4 aac",  "wide.mp4",     "-s 176x144 -vcodec mpeg4 " + faac,                  "b.3gp",  "mpeg4",      "aac");
    add("3G2 h263 aac",   "av.mkv",       "-vcodec h263 " + faac,                              "a.3g2",  "h263",       "aac");
    add("3G2 mpeg4 amr",  "av.mp4",       "-vcodec mpeg4 -acodec libopencore_amrnb",           "b.3g2",  "mpeg4",      "amr_nb");
    add("AAC",            "av.mp4",       "-vn " + faac,                                       "a.aac",  "",           "aac");
    add("AC3",            "surround.mp4", "-vn -acodec ac3 -ac 6",                             "a.ac3",  "",           "ac3");
    add("AIFF",           "audio.mp3",    "-vn -acodec pcm_s16be",                             "a.aiff", "",           "pcm_s16be");
    add("AMR",            "audio.ogg",    "-vn -acodec libopencore_amrnb -ar 44100 -ab 12.2K", "a.amr",  "",           "amr_nb");
    add("AU",             "audio.wav",    "-vn -acodec pcm_mulaw",                             "a.au",   "",           "pcm_mulaw");
    add("FLAC",           "surround.ac3", "-vn -acodec flac",                                  "a.flac", "",           "flac");
    add("M4A",            "av.flv",       "-vn -acodec libfaac",                               "a.m4a",  "",           "aac");
    add("MP2",            "audio.m4a",    "-vn -acodec mp2 -ar 22050 -ab 192K",                "a.mp2",  "",           "mp2");
    // "-s" has nothing to act on next to "-vn"; the row checks that a picture option does not stop
    // an audio-only job.
    add("MP3",            "surround.mp4", "-s 320x240 -vn -acodec libmp3lame -ac 6",           "a.mp3",  "",           "mp3");
    add("MP3 from video", "av.wmv",       lame,                                                "b.mp3",  "",           "mp3");
    add("WAV",            "av.mp4",       "-vn -acodec pcm_s16le",                             "a.wav",  "",           "pcm_s16le");
    add("WAV adpcm",      "surround.ac3", "-vn -acodec adpcm_ms",                              "b.wav",  "",           "adpcm_ms");
    add("WMA",            "surround.ac3", "-vn -acodec wmav2 -ab 8K",                          "a.wma",  "",           "wmav2");
    // clang-format on
}

void TestKorvexJob::convertsIntoEveryFormat() {
    QFETCH(QString, source);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QString, video);
    QFETCH(QString, audio);

    // Each row writes into the shared "formats" folder under a name of its own. That lets
    // hiddenParts check that no part file from any earlier row is left there.
    const QString out = m_dir.filePath("formats/" + output);
    QDir().mkpath(m_dir.filePath("formats"));
    const Run run = runKorvex(job(media(source), options, out));
    // On failure the message is korvex's whole output, which usually names the ffmpeg error.
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(hiddenParts(m_dir.filePath("formats")).isEmpty());

    // The second argument to Probe::read is passed as true here and in a few other reads; its
    // meaning is not visible in this file.
    const Probe::Media m = Probe::read(out, true);
    QVERIFY2(m.opened, qPrintable(m.error));
    // A missing stream is turned into an empty string, so the empty "video" or "audio" column
    // asserts that the stream is absent.
    QCOMPARE(m.firstVideo() ? m.firstVideo()->codec : QString(), video);
    QCOMPARE(m.firstAudio() ? m.firstAudio()->codec : QString(), audio);
    // The bounds allow for the container and codec rounding the two-second sources a little either
    // way.
    QVERIFY2(m.duration > 1.8 && m.duration < 2.4, qPrintable(QString::number(m.duration)));
    // 128x96 is a minimum, because rows without "-s" keep each source's own size and the sizes of
    // those sources are not checked here.
    if (m.firstVideo())
        QVERIFY(m.firstVideo()->width >= 128 && m.firstVideo()->height >= 96);

    // The text as the progress reader takes it: times in seconds, no probe
    // words, and a last line pair carrying the time and the summary words.
    QVERIFY(!run.text.contains("Duration:") && !run.text.contains("Video:") &&
            !run.text.contains("Audio:"));
    // Empty lines are dropped so that last() and the one before it are the final progress line and
    // the summary.
    const QStringList lines = run.text.split('\n', Qt::SkipEmptyParts);
    double previous = 0;
    for (const QString &line : lines) {
        // Lines without a time are skipped. So is the line with "Lsize=", because that final line
        // is checked on its own below.
        if (!line.contains("time=") || line.contains("Lsize="))
            continue;
        // readTime must give seconds, so a time such as 00:00:01.50 has to come out as 1.5 for the
        // comparison to work.
        const double t = readTime(line);
        // Progress may step back by up to 0.05 s, so small reporting jitter is accepted. A real
        // reset to zero fails the check.
        QVERIFY2(t >= previous - 0.05, qPrintable(line));
        previous = t;
    }
    // Two lines are the minimum, because the last two lines are checked by position below.
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines.at(lines.size() - 2).contains("time="), qPrintable(run.text));
    // The final time must match the probed duration within 0.3 s, so a progress line cut off early
    // fails.
    QVERIFY(qAbs(readTime(lines.at(lines.size() - 2)) - m.duration) < 0.3);
    const QString summary = lines.last();
    for (const char *word : {"video:", "audio:", "headers:", "overhead"})
        QVERIFY2(summary.contains(word), qPrintable(summary));
}

void TestKorvexJob::appliesEveryOption_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("duration");
    // A default QSize is (-1, -1), which is invalid, and means the size is not checked. QSize(0,
    // 0) is valid and means there must be no video stream at all.
    const QSize any;
    const QSize none(0, 0); // no picture at all
    // A zero in rate, ratio, sampleRate or channels turns off that check. duration is always
    // compared, within 0.3 s.
    auto add = [](const char *name, const QString &source, const QString &options,
                  const QString &output, QSize size, double rate, double ratio, int sampleRate,
                  int channels, double duration) {
        // Plain split(' ') is enough here because no option string in these rows contains a
        // doubled space.
        QTest::newRow(name) << source << options.split(' ') << output << size << rate << ratio
                            << sampleRate << channels << duration;
    };
    // clang-format off
    add("-s",         "av.mp4",   "-s 176x144 -vcodec mpeg4",        "s.avi",      QSize(176, 144), 0,  0,        0,     0, 2);
    // A size the encoder cannot make: the nearest it can, with square pixels.
    add("odd -s",     "av.mp4",   "-s 321x181 -vcodec libx264",      "odd.mp4",    QSize(320, 180), 0,  16 / 9.0, 0,     0, 2);
    // Only the frame rate is checked, after rounding, so 15 fps must come out as a rate that
    // rounds to 15.
    add("-r",         "av.mp4",   "-r 15 -vcodec mpeg4",             "r.avi",      any,             15, 0,        0,     0, 2);
    // With 320x240 kept, 16:9 has to come from the sample aspect ratio: 320*4/(240*3) = 1280/720 ≈
    // 1.778.
    add("-aspect",    "av.mp4",   "-aspect 16:9 -vcodec mpeg4",      "aspect.mp4", QSize(320, 240), 0,  16 / 9.0, 0,     0, 2);
    // The expected 240x200 is the source size less 40+40 columns and 20+20 rows.
    add("crop pairs", "av.mp4",   "-cropleft 40 -croptop 20 -cropright 40 -cropbottom 20 -vcodec mpeg4",
                                                                     "crop.avi",   QSize(240, 200), 0,  0,        0,     0, 2);
    add("-ar -ac",    "av.mp4",   "-vn -acodec libmp3lame -ar 22050 -ac 1", "arac.mp3", any,        0,  0,        22050, 1, 2);
    // Takes four seconds starting three seconds into long.mp4. The duration column checks the
    // length only, not where the cut starts.
    add("-ss -t",     "long.mp4", "-ss 3 -t 4 -vcodec mpeg4 -acodec mp2", "sst.mpg", any,           0,  0,        0,     0, 4);
    // The ".bin" name does not tell the container, so the job must produce a playable AVI from "-f
    // avi" alone.
    add("-f",         "av.mp4",   "-f avi -vcodec mpeg4 -acodec libmp3lame", "named.bin", QSize(320, 240), 0, 0,  0,     0, 2);
    // The "none" size asserts that there is no video stream. The audio is expected to come out at
    // 44100 Hz in two channels.
    add("-vn",        "av.mp4",   "-vn -acodec libfaac",             "vn.mkv",     none,            0,  0,        44100, 2, 2);
    // clang-format on
}

void TestKorvexJob::appliesEveryOption() {
    QFETCH(QString, source);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QSize, size);
    QFETCH(double, rate);
    QFETCH(double, ratio);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(double, duration);

    // Unlike the formats test, outputs go straight into m_dir, and every row's output has a name
    // of its own.
    const QString out = m_dir.filePath(output);
    const Run run = runKorvex(job(media(source), options, out));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    const Probe::Media m = Probe::read(out, true);
    QVERIFY2(m.opened, qPrintable(m.error));
    const Probe::Stream *v = m.firstVideo();
    const Probe::Stream *a = m.firstAudio();
    // This must be checked before isValid(), because QSize(0, 0) is valid and would otherwise be
    // compared with a stream that must not exist.
    if (size == QSize(0, 0))
        QVERIFY(!v);
    else if (size.isValid())
        QCOMPARE(QSize(v->width, v->height), size);
    // v is read without a null check. The rows that set a rate or a ratio all encode video, so v
    // exists in those rows.
    if (rate > 0)
        QCOMPARE(qRound(v->frameRate), qRound(rate));
    // This is the display aspect: stored width times sarNum over height times sarDen. For example,
    // odd -s gives 320*1/(180*1) ≈ 1.778, within 0.01 of 16/9.
    if (ratio > 0)
        QVERIFY(qAbs(double(v->width) * v->sarNum / (double(v->height) * v->sarDen) - ratio) <
                0.01);
    if (sampleRate > 0)
        QCOMPARE(a->sampleRate, sampleRate);
    if (channels > 0)
        QCOMPARE(a->channels, channels);
    // Every row checks its duration within 0.3 s.
    QVERIFY2(qAbs(m.duration - duration) < 0.3, qPrintable(QString::number(m.duration)));
}

void TestKorvexJob::honoursBitrates() {
    // Returns the whole file's rate in kbit/s: bytes times 8, divided by seconds, divided by 1000.
    // For example, 800000 bytes over 10 s gives 640. It returns -1 when the job fails or the probe
    // finds no duration.
    auto overallKbps = [&](const QString &name, const QStringList &options) {
        const QString out = m_dir.filePath(name);
        const Run run = runKorvex(job(media("long.mp4"), options, out));
        const Probe::Media m = Probe::read(out);
        return run.exitCode == 0 && m.duration > 0 ? m.fileSize * 8 / m.duration / 1000 : -1.0;
    };
    // With "-vn", only the 64K audio should be left, so the file should come out between 50 and 80
    // kbit/s, with room for container overhead.
    const double low = overallKbps(
        "low.avi", {"-vn", "-b", "100K", "-vcodec", "mpeg4", "-acodec", "mp2", "-ab", "64K"});
    const double lowVideo =
        overallKbps("lowv.avi", {"-b", "100K", "-vcodec", "mpeg4", "-acodec", "mp2", "-ab", "64K"});
    const double highVideo = overallKbps(
        "highv.avi", {"-b", "1500K", "-vcodec", "mpeg4", "-acodec", "mp2", "-ab", "64K"});
    // The three checks together show that "-b" reaches the video encoder. At 100K the whole file
    // stays under 300; at 1500K it goes above 900.
    QVERIFY2(low > 50 && low < 80, qPrintable(QString::number(low)));
    QVERIFY2(lowVideo > 0 && lowVideo < 300, qPrintable(QString::number(lowVideo)));
    QVERIFY2(highVideo > 900, qPrintable(QString::number(highVideo)));
    // Constant-rate MP3 says its rate in every frame.
    const QString mp3 = m_dir.filePath("rate.mp3");
    QCOMPARE(runKorvex(job(media("av.mp4"), {"-acodec", "libmp3lame", "-ab", "96K"}, mp3)).exitCode,
             0);
    // firstAudio() is used without a null check, on the assumption that the job above produced
    // audio.
    QCOMPARE(Probe::read(mp3).firstAudio()->bitRate, qint64(96000));
}

void TestKorvexJob::looksAtFieldsOnlyWhereTheyCanShow_data() {
    // An empty "made" list uses the given source as it is. Otherwise the test generates it first
    // with lavfi's testsrc2.
    QTest::addColumn<QString>("source");   // a shared clip, or one made of the picture below
    QTest::addColumn<QStringList>("made"); // the picture's size, seconds and codec
    QTest::addColumn<QStringList>("options");
    // A mostFrames of 25 allows any count from 1 to 25. Zero requires that the job does not sample
    // the fields at all.
    QTest::addColumn<int>("mostFrames"); // 0: no look at all
    // None of these streams says how its frames were scanned.
    QTest::newRow("too low for two fields")
        << media("av.avi") << QStringList() << QStringList{"-vcodec", "mpeg4"} << 0;
    QTest::newRow("a codec without fields")
        << m_dir.filePath("sd.mpg") << QStringList{"720x576", "1", "mpeg1video"}
        << QStringList{"-vcodec", "mpeg4"} << 0;
    // A six-second clip limited by "-t 1" at 25 frames per second gives one second, so the look at
    // the fields may take at most 25 frames.
    QTest::newRow("a second of a longer clip")
        << m_dir.filePath("sd.avi") << QStringList{"720x576", "6", "mpeg4"}
        << QStringList{"-t", "1", "-vcodec", "mpeg4"} << 25;
}

// How many frames a job's look at the fields takes, and that the look costs
// no ffmpeg of its own: the job's is the only one korvex starts.
void TestKorvexJob::looksAtFieldsOnlyWhereTheyCanShow() {
    QFETCH(QString, source);
    QFETCH(QStringList, made);
    QFETCH(QStringList, options);
    QFETCH(int, mostFrames);
    // The row's picture is made at 25 fps with a fixed quality of "-q:v 10", in the codec that the
    // row names.
    if (!made.isEmpty()) {
        QProcess ff;
        ff.start(MediaPrograms::ffmpeg(),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  QString("testsrc2=size=%1:rate=25:duration=%2").arg(made[0], made[1]), "-c:v",
                  made[2], "-q:v", "10", source});
        // Generation must succeed; otherwise the later probe would read a missing file.
        QVERIFY(ff.waitForFinished(kEventTimeoutMs) && ff.exitCode() == 0);
    }
    // A name of the row's own: a name an earlier row took would have the
    // output saved under another.
    const QString output = m_dir.filePath(QString("fields-%1.avi").arg(QTest::currentDataTag()));
    // The test parses and translates the same argument list that korvex is given below, so both
    // sides see the same job.
    const QStringList arguments = job(source, options, output);
    JobRequest request;
    QString error;
    QVERIFY(JobRequest::parse(arguments, &request, &error));
    // The facts come from a probe of the same source, so they match what korvex's own job would
    // see.
    const SourceFacts facts = SourceFacts::from(Probe::read(source));
    FfmpegCommand command;
    // Translating to a hidden ".part" path builds the ffmpeg command in memory only. Nothing is
    // run or written at this point.
    QVERIFY(ArgumentTranslator(request, facts)
                .translate(source, m_dir.filePath(".fields.part"), &command, &error));
    // sampleFrames uses the facts and the translated command to decide how many frames to examine.
    const int frames = FieldDetector::sampleFrames(facts, command);
    QVERIFY2(mostFrames > 0 ? frames >= 1 && frames <= mostFrames : frames == 0,
             qPrintable(QString::number(frames)));

    QByteArray failure;
    // This run goes through the logging ffmpeg build, which writes a line for each ffmpeg that
    // korvex starts.
    const QString runs = loggedCommand(arguments, m_dir.filePath("ffmpeg-runs.txt"), &failure);
    QVERIFY2(!runs.isEmpty(), failure.constData());
    const QStringList started = runs.split('\n', Qt::SkipEmptyParts);
    // Exactly one line is required. A separate ffmpeg started only to look at the fields would
    // make two.
    QVERIFY2(started.size() == 1, qPrintable(started.join('\n')));
}

void TestKorvexJob::appliesTheScript() {
    const QString folder = m_dir.filePath("script");
    QDir().mkpath(folder);
    // A red, half-transparent logo in the top-left corner.
    const QString logo = folder + "/avsifile0.png";
    // The lavfi colour source with alpha 0.9 and rgba output makes a 64x48 PNG logo of nearly
    // opaque red.
    QProcess ff;
    ff.start(MediaPrograms::ffmpeg(),
             {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
              "color=c=red@0.9:s=64x48,format=rgba", "-frames:v", "1", logo});
    QVERIFY(ff.waitForFinished(30000) && ff.exitCode() == 0);

    // The order of these steps matters. "plain.avs" is written before tweak and logo change, so it
    // gets the zero brightness and no logo, while "avsifile0.avs" gets both changes.
    Script script = smallScript(media("long.mp4"), "0, 252");
    script.crop = "40, 20, 240, 200";
    script.tweak = "0.0,1,0,1";
    // The second trim keeps frames 42 to 126 of the first trim. That is 126 - 42 + 1 = 85 frames,
    // as used in the duration check.
    script.secondTrim = "42, 126";
    const QString plain = folder + "/plain.avs";
    QVERIFY(writeFile(plain, script.text()));
    script.tweak = "0.0,1,100,1";
    script.logo = logo;
    const QString edited = folder + "/avsifile0.avs";
    QVERIFY(writeFile(edited, script.text()));
    const QStringList options = {"-s",      "320x240",    "-vcodec", "mpeg4",
                                 "-acodec", "libmp3lame", "-ab",     "128K"};
    const Run a = runKorvex(job(plain, options, folder + "/plain.avi"));
    QVERIFY2(a.exitCode == 0, qPrintable(a.text));
    const Run b = runKorvex(job(edited, options, folder + "/edited.avi"));
    QVERIFY2(b.exitCode == 0, qPrintable(b.text));

    const Probe::Media m = Probe::read(folder + "/edited.avi", true);
    QVERIFY(m.firstVideo() && m.firstAudio());
    QCOMPARE(m.firstVideo()->width, 320);
    QCOMPARE(m.firstVideo()->height, 240);
    // Frames 42 to 126 at 21 per second.
    QVERIFY2(qAbs(m.duration - 85 / 21.0) < 0.15, qPrintable(QString::number(m.duration)));
    // The audio stream must be cut to the same frames, not only the video.
    QVERIFY(qAbs(m.durationOf(Probe::Stream::Audio) - 85 / 21.0) < 0.15);

    // The 240x200 crop is letterboxed to 4:3 with black side bars.
    QVERIFY(meanLuma(folder + "/plain.avi", 1.0, QRect(0, 60, 12, 120)) < 30);
    // Brightness +100 makes the picture visibly lighter; the logo covers the corner.
    const double before = meanLuma(folder + "/plain.avi", 1.0, QRect(100, 100, 120, 100));
    const double after = meanLuma(folder + "/edited.avi", 1.0, QRect(100, 100, 120, 100));
    QVERIFY2(after > before + 40, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    // A 32x32 area at (20, 8), inside the 64x48 corner that the logo covers, is read as rgb24 for
    // both files.
    const QList<double> cornerPlain =
        meanLevels(folder + "/plain.avi", 1.0, {20, 8, 32, 32}, "rgb24");
    const QList<double> cornerLogo =
        meanLevels(folder + "/edited.avi", 1.0, {20, 8, 32, 32}, "rgb24");
    // Three channels in both lists show that each decode succeeded before the values are indexed.
    QVERIFY(cornerPlain.size() == 3 && cornerLogo.size() == 3);
    // Red rises above 200 and green stays below 80 only where the logo is drawn. Without the logo,
    // red stays below 150.
    QVERIFY2(cornerPlain[0] < 150 && cornerLogo[0] > 200 && cornerLogo[1] < 80,
             qPrintable(QString("red %1 -> %2, green %3")
                            .arg(cornerPlain[0])
                            .arg(cornerLogo[0])
                            .arg(cornerLogo[1])));

    // The script as first written: no second trim, so the whole clip.
    const QString first = folder + "/first.avs";
    // A fresh script with only the first trim, "0, 252". At 21 per second that is 252/21 = 12 s,
    // checked below.
    QVERIFY(writeFile(first, smallScript(media("long.mp4"), "0, 252").text()));
    const Run c =
        runKorvex(job(first, {"-vcodec", "libx264", "-acodec", "libfaac"}, folder + "/first.mp4"));
    QVERIFY2(c.exitCode == 0, qPrintable(c.text));
    QVERIFY(qAbs(Probe::read(folder + "/first.mp4").duration - 12.0) < 0.2);
}

void TestKorvexJob::readsAwkwardNames() {
    const QString folder = m_dir.filePath("names");
    QDir().mkpath(folder);
    // Names with a space, a single quote, a double quote and Japanese text. Each must get through
    // to ffmpeg unchanged.
    const QStringList sources = {"with space.mp4", "quote'single.mp4", "quote\"double.mp4",
                                 "日本語 ファイル.mp4"};
    // Five outputs take turns over the four sources: i % 4 gives the last output,
    // "-dash:colon.avi", the first source again.
    const QStringList outputs = {"out put.avi", "it's.avi", "say \"hi\".avi", "出力 ファイル.avi",
                                 "-dash:colon.avi"};
    for (int i = 0; i < outputs.size(); ++i) {
        const QString source = media(sources.at(i % sources.size()));
        const QString out = folder + "/" + outputs.at(i);
        const Run run = runKorvex(job(source, {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, out));
        QVERIFY2(run.exitCode == 0, qPrintable(outputs.at(i) + ": " + run.text));
        // Checks only that the output holds video. The exit code alone would not show that ffmpeg
        // wrote to the intended name.
        QVERIFY2(Probe::read(out).hasVideo(), qPrintable(out));
    }
    // A script naming a source with a double quote, in AviSynth's triple quotes.
    const QString script = folder + "/quoted.avs";
    // The trim "0, 20" keeps 21 frames, which is one second at 21 per second, and the duration
    // check below relies on that.
    QVERIFY(writeFile(script, smallScript(media("quote\"double.mp4"), "0, 20").text()));
    const Run run = runKorvex(
        job(script, {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, folder + "/from script.avi"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(qAbs(Probe::read(folder + "/from script.avi").duration - 1.0) < 0.1);
    // Checks for leftover hidden part files once, after all six jobs, across the whole folder.
    QVERIFY(hiddenParts(folder).isEmpty());
}

void TestKorvexJob::neverWritesOverTheSource() {
    const QString folder = m_dir.filePath("same");
    QDir().mkpath(folder);
    const QString source = folder + "/clip.mp4";
    // A private copy, because the test tries to write over it. Its digest is taken after the
    // symlink is made and before any job runs.
    QVERIFY(QFile::copy(media("av.mp4"), source));
    QVERIFY(QFile::link(source, folder + "/link.mp4"));
    const QByteArray original = digest(source);
    const QString script = folder + "/avsifile1.avs";
    QVERIFY(writeFile(script, smallScript(source, "0, 20").text()));

    // Three spellings of the same file: the path itself, one with "/./", and a symlink. Each must
    // be recognised as the source.
    const QStringList outputs = {source, folder + "/./clip.mp4", folder + "/link.mp4"};
    for (const QString &out : outputs) {
        const Run run = runKorvex(job(source, {"-vcodec", "libx264", "-acodec", "libfaac"}, out));
        // Refused is a separate exit code from Failed. It is returned before any ffmpeg work, and
        // the message must contain "is the source".
        QCOMPARE(run.exitCode, int(Job::Refused));
        QVERIFY2(run.text.contains("is the source"), qPrintable(run.text));
    }
    // The same check through a script: the output is the file that the script reads, even though
    // the job's input is the ".avs".
    const Run viaScript =
        runKorvex(job(script, {"-vcodec", "libx264", "-acodec", "libfaac"}, source));
    QCOMPARE(viaScript.exitCode, int(Job::Refused));
    // The unchanged digest shows that none of the four refused jobs touched the source's bytes.
    QCOMPARE(digest(source), original);
    QVERIFY(hiddenParts(folder).isEmpty());
}

void TestKorvexJob::failsWithoutLeavingAFile_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("codecs");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString usual = "-vcodec libx264 -acodec libfaac";
    const QString unknown = "-vcodec nosuchencoder -acodec mp2";
    // The enum values are copied into ints because the column type is int and QFETCH compares the
    // values as int.
    const int failed = Job::Failed;
    const int refused = Job::Refused;
    // clang-format off
    QTest::newRow("not media")       << "notmedia.mp4"     << usual   << failed  << "Invalid data found when processing input";
    QTest::newRow("empty")           << "empty.mp4"        << usual   << failed  << "Invalid data found when processing input";
    QTest::newRow("truncated")       << "broken.mp4"       << usual   << failed  << "Error while decoding stream";
    QTest::newRow("missing")         << "no such clip.mp4" << usual   << failed  << "No such file or directory";
    QTest::newRow("unknown encoder") << "av.mp4"           << unknown << refused << "no video encoder 'nosuchencoder'";
    // This row swaps in mpeg4 and libmp3lame because the size limit being tested belongs to the
    // mpeg4 encoder.
    QTest::newRow("too wide")        << "too-wide.mp4"     << "-vcodec mpeg4 -acodec libmp3lame" << refused
                                     << "the picture of 16384x16 is too large for the mpeg4 encoder";
    // clang-format on
}

void TestKorvexJob::failsWithoutLeavingAFile() {
    QFETCH(QString, source);
    QFETCH(QString, codecs);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath("fail");
    QDir().mkpath(folder);
    const QString out = folder + "/result.mp4";
    // An earlier good result under that name stays as it was.
    QFile::remove(out);
    QVERIFY(QFile::copy(media("av.mp4"), out));
    const QByteArray earlier = digest(out);
    const Run run = runKorvex(job(media(source), codecs.split(' '), out));
    QCOMPARE(run.exitCode, exitCode);
    const QStringList lines = run.text.split('\n', Qt::SkipEmptyParts);
    // The message must be on the last non-empty line, because that is where the caller reads the
    // reason.
    QVERIFY2(!lines.isEmpty() && lines.last().contains(message), qPrintable(run.text));
    // "muxing overhead" appears only in a finished run's summary, so its absence shows that no
    // output was completed.
    QVERIFY(!run.text.contains("muxing overhead"));
    // The earlier file's digest is unchanged, so a failed job left it in place rather than
    // truncating or replacing it.
    QCOMPARE(digest(out), earlier);
    QVERIFY(hiddenParts(folder).isEmpty());
}

void TestKorvexJob::reportsAnUnwritableOutput() {
    // The words the main program takes for a write failure (and a reason to
    // look at the free space).
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "mpeg4"}, "/proc/no-such-folder/out.avi"));
    // A write failure counts as Failed, not Refused. The output folder cannot be created under
    // /proc.
    QCOMPARE(run.exitCode, int(Job::Failed));
    // Both korvex's own wording and the system's error text must appear, with the path in quotes.
    QVERIFY2(run.text.contains("cannot write '/proc/no-such-folder/out.avi'") &&
                 run.text.contains("Operation not permitted"),
             qPrintable(run.text));
}

// The ffmpeg korvex is built for runs, by its full path: not one first in
// PATH, nor one in the working folder that an empty PATH entry finds. A
// korvex whose ffmpeg is missing says so and leaves nothing.
void TestKorvexJob::runsOnlyItsOwnFfmpeg() {
    // "planted" holds the fake ffmpeg and is also the working directory, so both ways of finding
    // it by search point at the same program.
    const QString folder = m_dir.filePath("own");
    const QString planted = folder + "/planted";
    QVERIFY(QDir().mkpath(planted));
    const QString ran = folder + "/planted-ran";
    // The fake ffmpeg only creates a marker file and exits 1. If it runs, the marker exists and
    // the job fails.
    QVERIFY(writeFile(planted + "/ffmpeg", "#!/bin/sh\ntouch '" + ran + "'\nexit 1\n"));
    // Only owner read, write and execute, so the script can be run whichever search finds it.
    QVERIFY(QFile::setPermissions(planted + "/ffmpeg",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = qEnvironmentVariable("PATH");
    const QString out = folder + "/out.avi";
    const QStringList options = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    // First the planted folder comes ahead of the real PATH. Then a leading empty entry, which a
    // PATH search takes to mean the working directory.
    for (const QString &searched : {planted + ":" + path, ":" + path}) {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", searched);
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(planted);
        p.start(korvex(), job(media("av.mp4"), options, out));
        QVERIFY(p.waitForFinished(kJobTimeoutMs));
        // Each run must succeed with the real ffmpeg. stderr is shown if it does not.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(!QFileInfo::exists(ran));
        // The output must exist in order to be removed. Removing it also leaves the folder empty
        // for the next round and for the listing at the end.
        QVERIFY(QFile::remove(out));
    }

    QProcess missing;
    // KORVEX_WITHOUT_FFMPEG is a build whose ffmpeg path is KORVEX_MISSING_FFMPEG. The string
    // literals concatenate it into the expected message.
    missing.start(KORVEX_WITHOUT_FFMPEG, job(media("av.mp4"), options, out));
    QVERIFY(missing.waitForFinished(kJobTimeoutMs));
    const QString said = QString::fromUtf8(missing.readAllStandardError());
    QCOMPARE(missing.exitCode(), int(Job::Failed));
    QVERIFY2(said.contains("the ffmpeg program " KORVEX_MISSING_FFMPEG " is missing"),
             qPrintable(said));
    // Only files are listed, hidden ones included, so the "planted" folder does not count. No
    // output, part file or marker may remain.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// ffmpeg's last words on an MP4 whose header finds no room name no reason:
// the job's are the system's, from the line that told of the failed write.
void TestKorvexJob::fullDriveIsToldInTheSystemsWords() {
    // SmallDisk provides a mount that can be filled to a given level of free space.
    SmallDisk disk;
    const QString folder = m_dir.filePath("full");
    // The test is skipped, not failed, when the mount cannot be set up or filled.
    if (!disk.mount(folder) || !disk.fillUpTo(0))
        QSKIP("A full drive needs root and a private mount namespace.");
    const QString out = folder + "/full.mp4";
    const Run run =
        runKorvex(job(media("av.mp4"), {"-vcodec", "libx264", "-acodec", "libfaac"}, out));
    QCOMPARE(run.exitCode, int(Job::Failed));
    const QStringList lines = run.text.split('\n', Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    // The line must start with korvex's prefix and the quoted path. It must then give the C
    // library's text for ENOSPC rather than ffmpeg's last words.
    QVERIFY2(last.startsWith("korvex: cannot write '" + out + "': " + std::strerror(ENOSPC)),
             qPrintable(run.text));
    // After the failure only the filler remains. There must be no output and no hidden part file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}

void TestKorvexJob::refusesForeignScripts() {
    const QString folder = m_dir.filePath("foreign");
    QDir().mkpath(folder);
    QString text = smallScript(media("av.mp4"), "0, 20").text();
    // Adds an Eval line just before the script's final return. Everything else in the generated
    // text stays as it was.
    text.replace("return clip\n", "clip = Eval(\"BlankClip()\")\nreturn clip\n");
    QVERIFY(writeFile(folder + "/evil.avs", text));
    Run run = runKorvex(job(folder + "/evil.avs", {"-vcodec", "mpeg4"}, folder + "/out.avi"));
    QCOMPARE(run.exitCode, int(Job::Refused));
    // The message must quote the offending line and say "refused". The exit code is Refused, and
    // no output is created.
    QVERIFY2(run.text.contains("line 25: not a line of a Quillora script: clip = Eval(") &&
                 run.text.contains("refused"),
             qPrintable(run.text));
    QVERIFY(!QFileInfo::exists(folder + "/out.avi"));

    // A well-formed script whose source does not exist. This is a Failed job, not a Refused one,
    // and the message passes on the system's "No such file or directory".
    QVERIFY(writeFile(folder + "/gone.avs", smallScript(folder + "/missing.mp4", "0, 20").text()));
    run = runKorvex(job(folder + "/gone.avs", {"-vcodec", "mpeg4"}, folder + "/out.avi"));
    QCOMPARE(run.exitCode, int(Job::Failed));
    QVERIFY2(run.text.contains("missing.mp4: No such file or directory"), qPrintable(run.text));
}

// Neither the job's ffmpeg nor its look at the fields reads another file in
// the source's place, or in the logo's.
void TestKorvexJob::convertsAFileOnlyByItself_data() {
    QTest::addColumn<QString>("file");
    // asLogo puts the hostile file in a script's logo slot instead of using it as the input.
    QTest::addColumn<bool>("asLogo");
    // A refused row expects exit code Failed and a "the file is ... refused" message on the last
    // line. A row that is not refused must convert the file as a single picture.
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("playlist named .mp4, relative")  << HostileMedia::kRelativePlaylist << false << true;
    QTest::newRow("playlist named .m3u8, absolute") << HostileMedia::kAbsolutePlaylist << false << true;
    QTest::newRow("concat list")                    << HostileMedia::kConcatList       << false << true;
    // The pattern name is not refused: it is read as the one file it names, not as a numbered
    // sequence.
    QTest::newRow("pattern name")                   << HostileMedia::kPattern          << false << false;
    QTest::newRow("playlist as the logo")           << HostileMedia::kRelativePlaylist << true  << true;
    QTest::newRow("drawing as the logo")            << HostileMedia::kDrawing          << true  << true;
    // clang-format on
}

void TestKorvexJob::convertsAFileOnlyByItself() {
    QFETCH(QString, file);
    QFETCH(bool, asLogo);
    QFETCH(bool, refused);
    // These files were made once by HostileMedia::make in initTestCase.
    const QDir folder(m_dir.filePath("hostile"));
    const QString path = folder.filePath(file);
    QString input = path;
    if (asLogo) {
        Script script = smallScript(media("av.mp4"), "0, 20");
        script.logo = path;
        // The script goes next to the hostile files, so any relative names in them resolve against
        // that folder.
        input = folder.filePath("logo.avs");
        QVERIFY(writeFile(input, script.text()));
    }
    const QString out = folder.filePath("out.avi");
    // Removed first so that the existence check below tests only this row's job.
    QFile::remove(out);
    const Run run = runKorvex(job(input, {"-vcodec", "mpeg4", "-acodec", "libmp3lame"}, out));
    if (refused) {
        QCOMPARE(run.exitCode, int(Job::Failed));
        // last() assumes there is some output; a refused job always prints its reason.
        const QString last = run.text.split('\n', Qt::SkipEmptyParts).last();
        // The word "logo" must appear exactly when the hostile file was used as the logo, so the
        // message says which role was refused.
        QVERIFY2(last.contains(path) && last.contains(": the file is ") &&
                     last.endsWith("refused") && last.contains("logo") == asLogo,
                 qPrintable(run.text));
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(hiddenParts(folder.path()).isEmpty());
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    // The converted picture's top-left 64x64 must be strongly red with little blue, which is the
    // content of the single file itself.
    const QList<double> rgb = meanLevels(out, 0, QRect(0, 0, 64, 64), "rgb24");
    QVERIFY2(rgb.size() == 3 && rgb[0] > 200 && rgb[2] < 60, qPrintable(run.text));
    FieldDetector::Counts counts;
    // However many frames it asks for, one picture is all there is.
    QVERIFY(FieldCounter::count(path, SourceFacts::from(Probe::read(path)), 120, &counts));
    QCOMPARE(counts.topFirst + counts.bottomFirst + counts.progressive + counts.undetermined, 1);
}

QTEST_GUILESS_MAIN(TestKorvexJob)
#include "tst_korvexjob.moc"

// korvex without its media module (lib/korvex-media.so beside it) says so,
// whether it probes or converts, and writes nothing.
void TestKorvexJob::saysWhenItsModuleIsMissing() {
    // A copy of korvex alone in a new folder has no lib/korvex-media.so beside it to load.
    const QString folder = m_dir.filePath("moduleless");
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + "/korvex";
    QVERIFY(QFile::copy(korvex(), copy));
    const QString out = folder + "/out.avi";
    const QStringList options = {"-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    // Two calls are tried: a bare probe with "-i", and a full job. Both must report the missing
    // module.
    for (const QStringList &arguments :
         {QStringList{"-i", media("av.mp4")}, job(media("av.mp4"), options, out)}) {
        QProcess p;
        p.start(copy, arguments);
        QVERIFY(p.waitForFinished(kJobTimeoutMs));
        const QString said = QString::fromUtf8(p.readAllStandardError());
        // A normal exit with Failed shows that the missing module is reported, not met with a
        // crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), int(Job::Failed));
        // The message must name the full path it looked for, built from the copy's own folder.
        QVERIFY2(said.contains("korvex's media module cannot be loaded") &&
                     said.contains(folder + "/lib/korvex-media.so"),
                 qPrintable(said));
    }
    // Only the copied korvex remains, so neither call wrote an output or a part file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"korvex"});
}

// A job takes the facts that the probe of its source kept, and the answers
// that jobs before it kept, only while they are what reading anew would give:
// the same command as without them, and never the facts of a file that has
// changed since.
void TestKorvexJob::keepsFactsOnlyOfTheFileAsItWas() {
    const QString folder = m_dir.filePath("kept");
    // korvex keeps facts and answers under this folder in XDG_RUNTIME_DIR. The test clears it with
    // removeRecursively to force a fresh read.
    const QString kept = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/quillora-korvex";
    const QString source = folder + "/source.mp4"; // a copy of av.mp4
    const QString runs = folder + "/runs";
    // Waits until the copy made in initTestCase is older than the settle time, since korvex keeps
    // no facts about a file that changed recently.
    QTRY_VERIFY_WITH_TIMEOUT(settled(source), kEventTimeoutMs);
    const QStringList options = {"-s", "320x240", "-vcodec", "mpeg4", "-acodec", "libmp3lame"};
    int number = 0;
    // Each call uses a new output name, out1.avi, out2.avi and so on, so a command never differs
    // just because the output exists already.
    const auto command = [&] {
        return loggedCommand(job(source, options, folder + QString("/out%1.avi").arg(++number)),
                             runs);
    };

    // The first run leaves the encoders' answers in the kept folder.
    QVERIFY(!command().isEmpty()); // keeps the encoders' answers
    QProcess probe;
    // A probe with "-i" is what stores the source's facts, and the line below checks that they
    // were written.
    probe.start(QStringLiteral(KORVEX_LOGGED_FFMPEG), {"-i", source});
    QVERIFY(probe.waitForFinished(kJobTimeoutMs));
    QVERIFY(!QDir(kept).entryList({"facts-*"}, QDir::Files).isEmpty());
    // This run uses the kept facts and answers. After clearing the folder, the next run reads
    // everything again, and both commands must match exactly.
    const QString fromKept = command();
    QVERIFY(QDir(kept).removeRecursively());
    const QString readAnew = command();
    QVERIFY(!readAnew.isEmpty());
    QCOMPARE(fromKept, readAnew);

    // Refills the kept answers and facts for the unchanged file before it is replaced.
    QVERIFY(!command().isEmpty());
    probe.start(QStringLiteral(KORVEX_LOGGED_FFMPEG), {"-i", source});
    QVERIFY(probe.waitForFinished(kJobTimeoutMs));
    // Removing and copying gives the path new content and a fresh ctime, so settled() would now be
    // false for it.
    QVERIFY(QFile::remove(source));
    QVERIFY(QFile::copy(media("wide.mp4"), source));
    const QString changed = command();
    // The new content must give a different command, which shows the kept facts of the old file
    // were not used.
    QVERIFY(changed != readAnew);
    QVERIFY(QDir(kept).removeRecursively());
    // A run with nothing kept must match the run after the change, so nothing kept for the old
    // file affected the changed one.
    QCOMPARE(changed, command());
}
