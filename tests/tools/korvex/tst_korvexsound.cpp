#include <cmath>

#include <QtTest>

#include "conversion/jobpreparation.h"
#include "korvextestsupport.h"
#include "profilerowinput.h"
#include "profiles/deviceprofile.h"
#include "profiles/profilecatalogue.h"
#include "../../support/mediaprograms.h"

using namespace KorvexTest;

// Which sound track a job converts, how loud a surround source comes out in
// fewer channels, and on which speakers, and where the sound starts, measured
// on the outputs themselves.
class TestKorvexSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void takesTheDefaultTrack_data();
    void takesTheDefaultTrack();
    void downmixesAtOneLevel();
    void downmixNeverClips();
    void mixesForTheSpeakersWritten();
    void startsWhereTheSourceDoes_data();
    void startsWhereTheSourceDoes();
    void keepsSoundFromTheFirstSample_data();
    void keepsSoundFromTheFirstSample();
    void endsWhereTheSourceDoes_data();
    void endsWhereTheSourceDoes();

private:
    QTemporaryDir m_folder;
};

namespace {

// One decoded channel of the output's sound, in floating point.
QVector<float> channelSamples(const QString &path, int channel = 0) {
    QProcess p;
    p.start(MediaPrograms::ffmpeg(),
            {"-nostdin", "-v", "error", "-i", "file:" + path, "-map", "0:a:0", "-af",
             QString("pan=mono|c0=c%1").arg(channel), "-ar", "16000", "-f", "f32le", "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QByteArray bytes = p.readAllStandardOutput();
    QVector<float> samples(bytes.size() / int(sizeof(float)));
    memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// The middle of the tone: encoder priming and the last frame left out.
QVector<float> middle(const QVector<float> &samples) {
    const int edge = samples.size() / 8;
    return samples.mid(edge, samples.size() - 2 * edge);
}

double toneFrequency(const QVector<float> &samples, int rate = 16000) {
    int crossings = 0;
    for (int i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return samples.isEmpty() ? 0 : crossings / 2.0 * rate / samples.size();
}

// The tone's peak level in dBFS, from its RMS.
double tonePeakDb(const QVector<float> &samples) {
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    return samples.isEmpty() ? -999 : 10 * std::log10(2 * sum / samples.size());
}

// The amplitude of one frequency in the samples (at 16 kHz).
double toneAmplitude(const QVector<float> &samples, double frequency) {
    double re = 0;
    double im = 0;
    for (int i = 0; i < samples.size(); ++i) {
        re += samples[i] * std::cos(2 * M_PI * frequency * i / 16000);
        im += samples[i] * std::sin(2 * M_PI * frequency * i / 16000);
    }
    return samples.isEmpty() ? 0 : 2 * std::hypot(re, im) / samples.size();
}

// The output's channel layout as ffprobe names it.
QString channelLayout(const QString &path) {
    QProcess p;
    p.start(MediaPrograms::ffprobe(), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                       "stream=channel_layout", "-of", "csv=p=0", "file:" + path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The onset clip: a picture, and sound that is silent until a tone starts
// at this second.
constexpr double kOnsetSeconds = 0.5;
// What a player may be off by where the file can say where the sound starts
// (timestamps in milliseconds), or where korvex makes up for the encoder.
constexpr double kOnsetTolerance = 0.002;
// A sound from the first sample may start late by an encoder's delay, which
// is less than a picture.
constexpr double kPictureSeconds = 1 / 25.0;
// The tone of the first-sample clip, from its very start.
constexpr double kToneSeconds = 0.7;

struct ProfileJob {
    QStringList arguments; // empty when the window builds no job
    QString output;
    bool audioOnly = false;
};

// A profile's new-row job for a one-second 320x240 source, as the window
// builds it, writing into folder; rate picks the sample-rate box's entry
// (empty: the profile's own).
ProfileJob profileJob(const QString &profile, const QString &rate, const QString &source,
                      const QString &folder) {
    const QVector<ProfileEntry> &all = ProfileCatalogue::entries();
    const auto entry = std::find_if(all.begin(), all.end(),
                                    [&](const ProfileEntry &e) { return e.fileName == profile; });
    ProfileJob job;
    if (entry == all.end())
        return job;
    job.audioOnly = ProfileCatalogue::isAudioOnly(entry->categoryIndex);
    RowJobInput in = profileRowInput(*entry);
    if (!rate.isEmpty())
        in.asamplerate.current = int(in.asamplerate.items.indexOf(rate));
    in.newInputPath = source;
    in.mediaInfo[FileRow::InputSize] = "320x240";
    in.mediaInfo[FileRow::ExactDuration] = "1";
    in.mediaInfo[FileRow::DisplayRatio] = "1.333";
    in.scriptFolder = folder + "/scripts";
    job.output = in.outputPath = QString("%1/%2.%3")
                                     .arg(folder)
                                     .arg(entry->key)
                                     .arg(ProfileCatalogue::extension(entry->formatLabel));
    const RowJob row = RowJobBuilder::build(in);
    const JobPreparation::LaunchPlan plan =
        JobPreparation::prepare(row.arguments, row.effects, "1.333");
    if (row.valid && plan.problem.isEmpty() && in.asamplerate.current >= 0)
        job.arguments = DeviceProfile::launchArguments(entry->fileName, plan.arguments);
    return job;
}

QString ffmpegText(const QStringList &arguments) {
    QProcess p;
    p.start(MediaPrograms::ffmpeg(), QStringList{"-hide_banner", "-nostdin"} + arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardError());
}

// The first value after key in text; -1 without one.
double firstTime(const QString &text, const QString &key) {
    const QRegularExpression time(key + " *(-?[0-9.]+)");
    const QRegularExpressionMatch m = time.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

bool makeClip(const QStringList &arguments, const QString &path) {
    QProcess p;
    p.start(MediaPrograms::ffmpeg(),
            QStringList{"-nostdin", "-v", "error", "-y"} + arguments + QStringList{path});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// A second of picture, and of sound that is a 1 kHz tone from `from` seconds
// for `length` seconds (to the end: 0) and silent around it.
bool makeToneClip(const QString &path, double from, double length) {
    const QString until = length > 0 ? QString("*lt(t,%1)").arg(from + length) : QString();
    const QString tone = QString("aevalsrc='gte(t,%1)%2*0.5*sin(2*PI*1000*(t-%1))':s=48000:d=1")
                             .arg(from)
                             .arg(until);
    return makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi",
                     "-i", tone, "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                     "pcm_s16le"},
                    path);
}

// The length an ASF file states in its header (ffprobe gives it as each
// stream's duration): the one a player shows.
double statedLength(const QString &path) {
    QProcess p;
    p.start(MediaPrograms::ffprobe(),
            {"-v", "error", "-show_entries", "stream=duration", "-of", "csv=p=0", "file:" + path});
    p.waitForFinished(30000);
    double length = -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        length = std::max(length, line.toDouble());
    return length;
}

} // namespace

void TestKorvexSound::initTestCase() {
    QVERIFY(QFileInfo(korvex()).isExecutable());
    QVERIFY(QFileInfo::exists(media(".complete")));
    QVERIFY(m_folder.isValid());
}

void TestKorvexSound::takesTheDefaultTrack_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("mp4") << "two.mp4" << QStringList{"-vcodec", "libx264", "-acodec", "aac"};
    QTest::newRow("mp3") << "two.mp3" << QStringList{"-acodec", "libmp3lame"};
}

void TestKorvexSound::takesTheDefaultTrack() {
    QFETCH(QString, output);
    QFETCH(QStringList, options);
    const QString out = m_folder.filePath(output);
    const Run run = runKorvex(job(media("two-tracks.mkv"), options, out));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    // The default stereo track holds 440 Hz, the 5.1 one 1000 Hz.
    const double frequency = toneFrequency(middle(channelSamples(out)));
    QVERIFY2(qAbs(frequency - 440) < 10, qPrintable(QString::number(frequency)));
}

void TestKorvexSound::downmixesAtOneLevel() {
    // A centre-only tone at -6 dBFS, into encoders of every sample format,
    // stereo and mono.
    const QList<std::pair<QString, QStringList>> jobs = {
        {"aac.mp4", {"-vcodec", "libx264", "-acodec", "aac", "-ac", "2"}},
        {"lame.mp3", {"-acodec", "libmp3lame"}},
        {"pcm.wav", {"-acodec", "pcm_s16le", "-ac", "2"}},
        {"layer2.mp2", {"-acodec", "mp2"}},
        {"dolby.ac3", {"-acodec", "ac3", "-ac", "2"}},
        {"mono.3gp", {"-vcodec", "h263", "-s", "176x144", "-acodec", "aac", "-ac", "1"}},
    };
    QList<QStringList> commands;
    for (const auto &[name, options] : jobs)
        commands << job(media("centre-tone.mkv"), options, m_folder.filePath(name));
    const QList<Run> runs = runKorvexJobs(commands);
    QStringList levels;
    double lowest = 0;
    double highest = -999;
    for (int i = 0; i < jobs.size(); ++i) {
        const QString &name = jobs.at(i).first;
        const QString out = m_folder.filePath(name);
        QVERIFY2(runs.at(i).exitCode == 0, qPrintable(runs.at(i).text));
        const double level = tonePeakDb(middle(channelSamples(out)));
        levels << QString("%1 %2 dB").arg(name).arg(level, 0, 'f', 1);
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
    }
    // The centre at -3 dB in each front channel: about -9 dBFS.
    QVERIFY2(highest - lowest <= 1.0, qPrintable(levels.join(", ")));
    QVERIFY2(lowest > -10.5 && highest < -7.5, qPrintable(levels.join(", ")));
}

void TestKorvexSound::downmixNeverClips() {
    // 7.1 as loud as sound gets in each channel (pink noise peaking at
    // -4 dBFS), the same in all: mixed at the standard levels it would
    // reach three times full scale.
    const QString loud = m_folder.filePath("loud.wav");
    QVERIFY(makeClip({"-f", "lavfi", "-i", "anoisesrc=r=48000:a=0.5:c=pink:d=2", "-af",
                      "volume=1.6,pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0", "-c:a",
                      "pcm_f32le"},
                     loud));
    const QList<std::pair<QString, QStringList>> jobs = {
        {"loud.wav", {"-acodec", "pcm_s16le", "-ac", "2"}},
        {"loud.mp2", {"-acodec", "mp2"}},
        {"loud.m4a", {"-acodec", "libfaac", "-ac", "2"}},
        {"loud.mp3", {"-acodec", "libmp3lame"}},
    };
    QList<QStringList> commands;
    for (const auto &[name, options] : jobs)
        commands << job(loud, options, m_folder.filePath("out-" + name));
    const QList<Run> runs = runKorvexJobs(commands);
    QStringList peaks;
    double highest = 0;
    for (int i = 0; i < jobs.size(); ++i) {
        const QString &name = jobs.at(i).first;
        const QString out = m_folder.filePath("out-" + name);
        QVERIFY2(runs.at(i).exitCode == 0, qPrintable(runs.at(i).text));
        for (int channel = 0; channel < 2; ++channel) {
            double peak = 0;
            for (const float sample : channelSamples(out, channel))
                peak = std::max(peak, double(std::abs(sample)));
            peaks << QString("%1 %2").arg(name).arg(peak, 0, 'f', 3);
            highest = std::max(highest, peak);
        }
    }
    QVERIFY2(highest < 0.99, qPrintable(peaks.join(", ")));
}

void TestKorvexSound::mixesForTheSpeakersWritten() {
    // 7.1 with a tone of its own in each channel at -12 dBFS: the back pair
    // 500 and 600 Hz, the side pair 700 and 800 Hz.
    const QString source = m_folder.filePath("seven.wav");
    QVERIFY(makeClip({"-f", "lavfi", "-i",
                      "aevalsrc=0.25*sin(2*PI*200*t)|0.25*sin(2*PI*300*t)|0.25*sin(2*PI*400*t)|"
                      "0.25*sin(2*PI*50*t)|0.25*sin(2*PI*500*t)|0.25*sin(2*PI*600*t)|"
                      "0.25*sin(2*PI*700*t)|0.25*sin(2*PI*800*t):c=7.1:s=48000:d=2",
                      "-c:a", "pcm_s16le"},
                     source));
    // AC-3 writes its 5.1 surrounds as side speakers, AAC as back ones: each
    // pair in its own place, the other added at -3 dB.
    const QList<std::pair<QString, QString>> jobs = {{"five.ac3", "ac3"}, {"five.m4a", "libfaac"}};
    QList<QStringList> commands;
    for (const auto &[name, encoder] : jobs)
        commands << job(source, {"-acodec", encoder, "-ac", "6"}, m_folder.filePath(name));
    const QList<Run> runs = runKorvexJobs(commands);
    for (int i = 0; i < jobs.size(); ++i) {
        const QString &name = jobs.at(i).first;
        const QString out = m_folder.filePath(name);
        QVERIFY2(runs.at(i).exitCode == 0, qPrintable(runs.at(i).text));
        const QString layout = channelLayout(out);
        const bool sides = layout == "5.1(side)";
        QVERIFY2(sides || layout == "5.1", qPrintable(layout));
        const QVector<float> left = middle(channelSamples(out, 4));
        const double own = toneAmplitude(left, sides ? 700 : 500);
        const double added = toneAmplitude(left, sides ? 500 : 700);
        const QString levels =
            QString("%1 %2: %3 and %4").arg(name, layout).arg(own, 0, 'f', 3).arg(added, 0, 'f', 3);
        QVERIFY2(qAbs(own - 0.25) < 0.03 && qAbs(added - 0.25 * M_SQRT1_2) < 0.03,
                 qPrintable(levels));
    }
}

void TestKorvexSound::startsWhereTheSourceDoes_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("rate");
    // clang-format off
    QTest::newRow("wma")      << "wma.format.xml"               << "";
    QTest::newRow("wmv")      << "BlackBerry Bold 9000 wmv.xml" << "32000";
    QTest::newRow("adts aac") << "aac.format.xml"               << "";
    QTest::newRow("mp2")      << "mp2.format.xml"               << "";
    QTest::newRow("ac3")      << "ac3.format.xml"               << "";
    QTest::newRow("avi mp3")  << "avi.format.xml"               << "";
    QTest::newRow("mp4 aac")  << "mp4.format.xml"               << "";
    // clang-format on
}

// The sound as a player decodes it, on the file's own clock (priming left
// out where the file says so), starts with the picture and gets loud when
// the source's does.
void TestKorvexSound::startsWhereTheSourceDoes() {
    QFETCH(QString, profile);
    QFETCH(QString, rate);
    const QString source = m_folder.filePath("onset.mkv");
    if (!QFileInfo::exists(source)) {
        const QString tone =
            QString("aevalsrc='if(gte(t,%1),0.5*sin(2*PI*1000*(t-%1)),0)':s=48000:d=1")
                .arg(kOnsetSeconds);
        QVERIFY(makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f",
                          "lavfi", "-i", tone, "-ac", "2", "-c:v", "libx264", "-preset",
                          "ultrafast", "-c:a", "pcm_s16le"},
                         source));
    }
    const ProfileJob job = profileJob(profile, rate, source, m_folder.path());
    QVERIFY(!job.arguments.isEmpty());
    const QString &output = job.output;
    const QString command = "\n  korvex " + job.arguments.join(' ');
    const Run run = runKorvex(job.arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.text + command));

    const QString sound = ffmpegText({"-copyts", "-i", "file:" + output, "-map", "0:a:0", "-af",
                                      "silencedetect=n=0.2:d=0.1", "-f", "null", "-"});
    const double soundStart = firstTime(sound, "silence_start:");
    const double loud = firstTime(sound, "silence_end:");
    QVERIFY2(soundStart >= 0 && loud > soundStart, qPrintable(sound));
    QString facts = QString("sound from %1 s, loud at %2 s").arg(soundStart).arg(loud);
    double start = soundStart;
    if (!job.audioOnly) {
        const double picture =
            firstTime(ffmpegText({"-copyts", "-i", "file:" + output, "-map", "0:v:0", "-frames:v",
                                  "1", "-vf", "showinfo", "-f", "null", "-"}),
                      "pts_time:");
        facts += QString(", picture from %1 s").arg(picture);
        // Sound from the source's very start, none of it lost at the head.
        QVERIFY2(picture >= 0 && soundStart <= picture + kOnsetTolerance,
                 qPrintable(facts + command));
        start = picture;
    }
    QVERIFY2(qAbs(loud - start - kOnsetSeconds) <= kOnsetTolerance, qPrintable(facts + command));
    qInfo().noquote() << facts;
}

void TestKorvexSound::keepsSoundFromTheFirstSample_data() {
    startsWhereTheSourceDoes_data();
}

// A word or a drum hit at the very start is kept whole where the encoder's
// delay is made up: only silence is cut for it.
void TestKorvexSound::keepsSoundFromTheFirstSample() {
    QFETCH(QString, profile);
    QFETCH(QString, rate);
    const QString source = m_folder.filePath("first-sample.mkv");
    if (!QFileInfo::exists(source))
        QVERIFY(makeToneClip(source, 0, kToneSeconds));
    const QString folder = m_folder.filePath("first-sample");
    QVERIFY(QDir().mkpath(folder));
    const ProfileJob job = profileJob(profile, rate, source, folder);
    QVERIFY(!job.arguments.isEmpty());
    const QString command = "\n  korvex " + job.arguments.join(' ');
    const Run run = runKorvex(job.arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.text + command));

    // The sound as it is decoded from its first sample on.
    const QVector<float> samples = channelSamples(job.output);
    const auto loud = [](float s) { return std::abs(s) > 0.25f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    QVERIFY(first != samples.end());
    const double start = (first - samples.begin()) / 16000.0;
    const double length = (samples.rend() - last - (first - samples.begin())) / 16000.0;
    const QString facts = QString("a tone of %1 s from %2 s").arg(length).arg(start);
    QVERIFY2(qAbs(length - kToneSeconds) <= kOnsetTolerance, qPrintable(facts + command));
    QVERIFY2(start < kPictureSeconds, qPrintable(facts + command));
}

void TestKorvexSound::endsWhereTheSourceDoes_data() {
    QTest::addColumn<QString>("profile");
    QTest::newRow("wma") << "wma.format.xml";
    QTest::newRow("wmv") << "BlackBerry Bold 9000 wmv.xml";
}

// WMA's priming, and the silence put before it, lie before the start of an
// ASF file: the file lasts as long as its source, and its picture starts at
// 0.
void TestKorvexSound::endsWhereTheSourceDoes() {
    QFETCH(QString, profile);
    const QString source = m_folder.filePath("whole-second.mkv");
    if (!QFileInfo::exists(source))
        QVERIFY(makeToneClip(source, kOnsetSeconds, 0));
    const QString folder = m_folder.filePath("ends");
    QVERIFY(QDir().mkpath(folder));
    const ProfileJob job = profileJob(profile, "", source, folder);
    QVERIFY(!job.arguments.isEmpty());
    const Run run = runKorvex(job.arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    // Within the last frame of sound, which holds 46 ms.
    const double length = statedLength(job.output);
    QVERIFY2(qAbs(length - 1.0) < kPictureSeconds, qPrintable(QString("lasts %1 s").arg(length)));
    if (!job.audioOnly) {
        const double picture =
            firstTime(ffmpegText({"-copyts", "-i", "file:" + job.output, "-map", "0:v:0",
                                  "-frames:v", "1", "-vf", "showinfo", "-f", "null", "-"}),
                      "pts_time:");
        QVERIFY2(qAbs(picture) < kOnsetTolerance, qPrintable(QString::number(picture)));
    }
}

QTEST_GUILESS_MAIN(TestKorvexSound)
#include "tst_korvexsound.moc"
