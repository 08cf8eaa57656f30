// What the main program hands korvex, built by the program's own code: the
// job of every output profile as a new row gets it, and the wrapper scripts
// its writers produce. Every such job must run and give a whole file with the
// streams its profile promises, within what the device it is made for plays,
// and every such script must be read.

#include <sched.h>

#include <iterator>

extern "C" {
#include <libavutil/log.h>
}

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "conversion/editedscript.h"
#include "conversion/jobpreparation.h"
#include "conversion/avsscript.h"
#include "conversion/rowjobbuilder.h"
#include "korvextestsupport.h"
#include "probe.h"
#include "profilerowinput.h"
#include "profiles/deviceprofile.h"
#include "profiles/profilecatalogue.h"
#include "profiles/profileloader.h"
#include "../../support/mediaprograms.h"

using namespace KorvexTest;

namespace {

// Jobs run side by side, each on a processor of its own (their ffmpeg then
// takes one thread where the job leaves the number to it), so that they
// leave the rest of the machine to the tests beside them.
constexpr int kParallelJobs = 6;
// A job of two seconds, on a machine that may be busy with other work.
constexpr int kJobTimeoutMs = 120000;
// Every profile's job converts a clip this long: each of them costs little,
// it shows a job that loses or doubles its end, and it holds enough pictures
// for a bitrate to settle.
constexpr double kProfileClipSeconds = 2.0;
constexpr double kProfileClipSlack = 0.3;
// Its pictures come as a phone records them: unevenly, 37.5 a second on a
// clock that ticks 100 times a second.
constexpr int kProfileClipPictures = 75;
// What a measured rate may be off by: timestamps in milliseconds.
constexpr double kRateSlack = 0.05;
// A stream's bitrate against the profile's figure. x264 is held to its
// level's buffer instead, which on a clip this short lets it run over.
constexpr double kBitrateSlack = 1.10;

struct ProfileJob {
    QString name;
    QStringList arguments;
    QString output;
    bool audioOnly = false;
    int key = -1;
    bool ownCodec = true; // the profile's own video codec, not a further one
    QString frameRate;    // the frame-rate box's text
    int kbps = 0;         // the video bitrate box's figure
};

// What a device plays, as its maker states it. The largest picture holds for
// every codec but MPEG-4 Visual (Simple Profile), whose own may be smaller.
// nullptr, an invalid size or 0: no limit.
struct Device {
    // The highest H.264 profile: "Baseline", "Main", or "High", which its
    // files keep as ffmpeg writes it.
    const char *h264;
    int h264Level; // as level_idc: 31 for 3.1
    QSize largest;
    QSize largestMpeg4;
    double fps;
    int kbps; // video
};

// clang-format off
const Device kIpod       {"Baseline", 30, {640, 480},   {640, 480},  30, 2500};
const Device kIphone     {"Baseline", 30, {640, 480},   {640, 480},  30, 2500};
// 720p pictures and the iPad's own 1024x768.
const Device kAppleLarge {"Main",     31, {1280, 768},  {640, 480},  30, 14000};
const Device kAppleTv    {"Main",     31, {1280, 720},  {640, 480},  30, 5000};
const Device kPsp        {"Main",     30, {720, 480},   {720, 480},  30, 10000};
const Device kBlackBerry {"Baseline", 30, {480, 360},   {480, 360},  30, 2000};
const Device kPhone      {"Baseline", 31, {800, 480},   {800, 480},  30, 2000};
const Device kAndroid    {"Baseline", 31, {854, 480},   {854, 480},  30, 2000};
const Device kXoom       {"Main",     32, {1280, 800},  {1280, 720}, 30, 20000};
const Device kGalaxyTab  {"Main",     31, {1280, 720},  {1280, 720}, 30, 14000};
// Windows Phone 7, the Xbox 360 and the PS3 take High, and MPEG-4 beyond the
// Simple Profile.
const Device kWindowsPhone {"High",   0,  {800, 480},   {},          30, 0};
const Device kConsole      {"High",   0,  {1920, 1080}, {},          0,  0};
const Device kWii          {nullptr,  0,  {640, 480},   {},          30, 0};
// clang-format on

// One row per device profile: its device, and the codec its own choice
// writes, as ffprobe names it.
struct ProfileDevice {
    int key;
    const Device *device;
    const char *codec;
};

// clang-format off
const ProfileDevice kDeviceProfiles[] = {
    {200, &kAppleLarge, "h264"}, {201, &kAppleLarge, "h264"}, {202, &kAppleLarge, "mpeg4"},
    {203, &kAppleLarge, "h264"},
    {300, &kIphone, "h264"}, {301, &kIphone, "h264"}, {302, &kAppleLarge, "h264"},
    {303, &kAppleLarge, "mpeg4"}, {304, &kIphone, "mpeg4"}, {305, &kIphone, "mpeg4"},
    {400, &kIpod, "h264"}, {401, &kIpod, "h264"}, {402, &kIpod, "mpeg4"}, {403, &kIpod, "mpeg4"},
    {404, &kIpod, "h264"}, {405, &kIpod, "mpeg4"}, {406, &kIpod, "mpeg4"},
    {407, &kIphone, "h264"}, {408, &kIphone, "h264"}, {409, &kIphone, "mpeg4"},
    {410, &kIphone, "mpeg4"}, {411, &kIphone, "mpeg4"},
    {500, &kAppleTv, "mpeg4"}, {501, &kAppleTv, "h264"}, {502, &kAppleTv, "h264"},
    {700, &kConsole, "mpeg4"}, {701, &kConsole, "mpeg4"}, {702, &kConsole, "h264"},
    {703, &kConsole, "h264"}, {704, &kConsole, "mpeg2video"}, {705, &kConsole, "mpeg2video"},
    {706, &kConsole, "mpeg2video"}, {707, &kConsole, "mpeg4"}, {708, &kConsole, "mpeg4"},
    {709, &kConsole, "wmv2"}, {710, &kConsole, "wmv2"}, {711, &kConsole, "mpeg4"},
    {712, &kConsole, "mpeg4"},
    {800, &kPsp, "h264"}, {801, &kPsp, "h264"}, {802, &kPsp, "h264"}, {803, &kPsp, "mpeg4"},
    {900, &kConsole, "mpeg4"}, {901, &kConsole, "mpeg4"}, {902, &kConsole, "h264"},
    {903, &kConsole, "h264"}, {904, &kConsole, "mpeg2video"}, {905, &kConsole, "mpeg2video"},
    {906, &kConsole, "mpeg2video"},
    // The PS3 plays WMV9 only, which this ffmpeg cannot write (README).
    {907, &kConsole, "wmv2"}, {908, &kConsole, "wmv2"},
    {909, &kConsole, "mpeg4"}, {910, &kConsole, "mpeg4"},
    {1000, &kWii, "mjpeg"}, {1001, &kWii, "mjpeg"},
    {1100, &kBlackBerry, "mpeg4"}, {1101, &kBlackBerry, "mpeg4"}, {1102, &kBlackBerry, "mpeg4"},
    {1103, &kBlackBerry, "mpeg4"}, {1104, &kBlackBerry, "wmv2"}, {1105, &kBlackBerry, "mpeg4"},
    {1106, &kBlackBerry, "wmv2"}, {1107, &kBlackBerry, "mpeg4"}, {1108, &kBlackBerry, "wmv2"},
    {1109, &kBlackBerry, "h264"}, {1110, &kBlackBerry, "wmv2"},
    {1111, &kAndroid, "wmv2"}, {1112, &kAndroid, "h263"}, {1113, &kAndroid, "h263"},
    {1114, &kAndroid, "h264"}, {1115, &kAndroid, "mpeg4"},
    {1116, &kPhone, "mpeg4"}, {1117, &kPhone, "mpeg4"}, {1118, &kPhone, "mpeg4"},
    {1119, &kPhone, "h263"}, {1120, &kPhone, "h263"}, {1121, &kPhone, "mpeg4"},
    {1122, &kPhone, "mpeg4"}, {1123, &kPhone, "mpeg4"}, {1124, &kPhone, "mpeg4"},
    {1125, &kPhone, "mpeg4"}, {1126, &kPhone, "wmv2"}, {1127, &kPhone, "mpeg4"},
    {1128, &kPhone, "mpeg4"}, {1129, &kPhone, "mpeg4"}, {1130, &kPhone, "mpeg4"},
    {1131, &kPhone, "mpeg4"}, {1132, &kPhone, "mpeg4"}, {1133, &kPhone, "mpeg4"},
    {1134, &kPhone, "mpeg4"}, {1135, &kPhone, "mpeg4"}, {1136, &kPhone, "mpeg4"},
    {1137, &kPhone, "mpeg4"},
    {1200, &kAndroid, "mpeg4"}, {1201, &kAndroid, "h264"}, {1202, &kAndroid, "h264"},
    {1203, &kAndroid, "h264"}, {1204, &kAndroid, "h264"}, {1205, &kAndroid, "mpeg4"},
    {1206, &kAndroid, "mpeg4"}, {1207, &kAndroid, "mpeg4"}, {1208, &kAndroid, "mpeg4"},
    {1209, &kAndroid, "mpeg4"}, {1210, &kAndroid, "mpeg4"}, {1211, &kAndroid, "mpeg4"},
    {1300, &kXoom, "h264"}, {1301, &kXoom, "mpeg4"},
    {1302, &kGalaxyTab, "h264"}, {1303, &kGalaxyTab, "mpeg4"},
    // Its profile file says MPEG-4 in MP4, as its name's *.mp4 does.
    {1400, &kWindowsPhone, "h264"}, {1401, &kWindowsPhone, "mpeg4"},
    {1402, &kWindowsPhone, "mpeg4"},
};
// clang-format on

const ProfileDevice *deviceProfile(int key) {
    const auto row = std::find_if(std::begin(kDeviceProfiles), std::end(kDeviceProfiles),
                                  [key](const ProfileDevice &p) { return p.key == key; });
    return row == std::end(kDeviceProfiles) ? nullptr : row;
}

// The largest picture, in macroblocks, and the bitrate that a level holds,
// by the standards' tables: H.264's Annex A; MPEG-4 Visual's Simple Profile,
// whose level 0 and 1 are the same.
struct Level {
    int level;
    int macroblocks;
    int kbps;
};
// clang-format off
const Level kH264Levels[] = {{10, 99, 64}, {11, 396, 192}, {12, 396, 384}, {13, 396, 768},
                             {20, 396, 2000}, {21, 792, 4000}, {22, 1620, 4000},
                             {30, 1620, 10000}, {31, 3600, 14000}, {32, 5120, 20000},
                             {40, 8192, 20000}, {41, 8192, 50000}, {42, 8704, 50000}};
const Level kSimpleLevels[] = {{0, 99, 64}, {1, 99, 64}, {2, 396, 128}, {3, 396, 384},
                               {4, 1200, 4000}, {5, 1620, 8000}, {6, 3600, 12000}};
// clang-format on

// What ffprobe reads of an output's picture.
struct Measured {
    QString codec;
    QString profile;
    int level = -1;
    QSize size;
    int pictures = 0;
    double fps = 0;
    double kbps = 0;
};

Measured measure(const QByteArray &json) {
    const QJsonObject all = QJsonDocument::fromJson(json).object();
    const QJsonObject stream = all.value("streams").toArray().first().toObject();
    Measured m;
    m.codec = stream.value("codec_name").toString();
    m.profile = stream.value("profile").toString();
    m.level = stream.value("level").toInt(-1);
    m.size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
    double first = 1e9;
    double last = -1e9;
    double end = -1e9;
    qint64 bytes = 0;
    for (const QJsonValue &value : all.value("packets").toArray()) {
        const QJsonObject packet = value.toObject();
        const qint64 size = packet.value("size").toString().toLongLong();
        // AVI keeps no presentation times of H.264.
        const QJsonValue time = packet.value(packet.contains("pts_time") ? "pts_time" : "dts_time");
        const double pts = time.toString().toDouble();
        if (size <= 0)
            continue;
        ++m.pictures;
        bytes += size;
        first = std::min(first, pts);
        last = std::max(last, pts);
        end = std::max(end, pts + packet.value("duration_time").toString().toDouble());
    }
    if (m.pictures > 1) {
        m.fps = (m.pictures - 1) / (last - first);
        m.kbps = bytes * 8 / 1000.0 / (std::max(end, last + 1 / m.fps) - first);
    }
    return m;
}

// Whether the level a stream states holds its picture and its bitrate.
bool levelHolds(const Measured &m, int kbps) {
    const int macroblocks = ((m.size.width() + 15) / 16) * ((m.size.height() + 15) / 16);
    const bool h264 = m.codec == "h264";
    const Level *begin = h264 ? std::begin(kH264Levels) : std::begin(kSimpleLevels);
    const Level *end = h264 ? std::end(kH264Levels) : std::end(kSimpleLevels);
    const Level *stated =
        std::find_if(begin, end, [&m](const Level &l) { return l.level == m.level; });
    return stated != end && macroblocks <= stated->macroblocks && kbps <= stated->kbps;
}

// The H.264 profiles a device's files may hold: up to its highest, or, where
// it takes High, what ffmpeg writes, as general profiles do.
QStringList h264Profiles(const QString &highest) {
    if (highest == "High")
        return {"High"};
    if (highest == "Main")
        return {"Constrained Baseline", "Baseline", "Main"};
    return {"Constrained Baseline", "Baseline"};
}

// What of an output goes beyond what its device plays; empty when nothing does.
QStringList deviceFaults(const ProfileJob &job, const Device &device, const char *codec,
                         const Measured &m) {
    QStringList faults;
    if (job.ownCodec && m.codec != codec)
        faults << QString("writes %1, not %2").arg(m.codec, codec);
    const bool mpeg4 = m.codec == "mpeg4" && device.largestMpeg4.isValid();
    const QSize largest = mpeg4 ? device.largestMpeg4 : device.largest;
    if (m.size.width() > largest.width() || m.size.height() > largest.height())
        faults << QString("a picture of %1x%2").arg(m.size.width()).arg(m.size.height());
    if (device.fps > 0 && m.fps > device.fps + kRateSlack)
        faults << QString("%1 pictures a second").arg(m.fps, 0, 'f', 2);
    if (device.kbps > 0 && m.kbps > device.kbps)
        faults << QString("%1 kb/s").arg(m.kbps, 0, 'f', 0);
    const bool h264 = m.codec == "h264" && device.h264;
    const QString highest = device.h264;
    const QStringList profiles = h264Profiles(highest);
    const int levelCap = device.h264Level > 0 ? device.h264Level : INT_MAX;
    if ((h264 && (!profiles.contains(m.profile) || m.level > levelCap)) ||
        (mpeg4 && m.profile != "Simple Profile"))
        faults << QString("%1 level %2").arg(m.profile).arg(m.level);
    // ffmpeg states the level of a High stream itself.
    if (((h264 && highest != "High") || mpeg4) && !levelHolds(m, job.kbps))
        faults << QString("level %1 for its picture").arg(m.level);
    return faults;
}

// Why an output's picture is not what its profile and device promise; empty
// when it is.
QString pictureFault(const ProfileJob &job, const QByteArray &json) {
    const Measured m = measure(json);
    const ProfileDevice *row = deviceProfile(job.key);
    const double ceiling = row ? row->device->fps : 0;
    QStringList faults = row ? deviceFaults(job, *row->device, row->codec, m) : QStringList();
    // "Auto" keeps the source's pictures, each once, up to the device's rate.
    if (job.frameRate == "Auto" && ceiling == 0 && m.pictures != kProfileClipPictures)
        faults << QString("%1 pictures of %2").arg(m.pictures).arg(kProfileClipPictures);
    if (job.kbps > 0 && m.codec != "h264" && m.kbps > job.kbps * kBitrateSlack)
        faults << QString("%1 kb/s for %2").arg(m.kbps, 0, 'f', 0).arg(job.kbps);
    return faults.join(", ");
}

// The file list's facts for av.mp4.
MediaInfo sourceInfo() {
    MediaInfo info = FileRow::emptyMediaInfo();
    info[FileRow::InputFormat] = "mp4";
    info[FileRow::InputSize] = "320x240";
    info[FileRow::InputFrameRate] = "25";
    info[FileRow::InputBitrate] = "805";
    info[FileRow::DurationSeconds] = "2";
    info[FileRow::DisplayRatio] = "1.333";
    info[FileRow::ExactDuration] = "2";
    return info;
}

// A new row's job input for the profile's own choices, as the main window
// fills its boxes from the loaded file.
RowJobInput newRowInput(const ProfileEntry &entry, const QString &source, const QString &folder) {
    RowJobInput in = profileRowInput(entry);
    in.newInputPath = source;
    in.mediaInfo = sourceInfo();
    in.scriptFolder = folder + "/scripts";
    return in;
}

// The combo boxes of one codec choice of a group: the codec entry and its
// three option lists with their defaults.
struct Choice {
    ComboFill codec;
    ComboFill lists[3];
};

Choice choose(const CodecGroup &group, int codecIndex, bool video) {
    Choice c;
    c.codec = ProfileLoader::codecChoices(group);
    c.codec.current = codecIndex;
    const std::optional<CodecOption> option = ProfileLoader::codecOption(group, codecIndex);
    if (!option)
        return c;
    // size, bitrate, frame_rate; or sample_rate, bitrate, channels.
    const ProfileLoader::ListRule rules[3] = {
        ProfileLoader::ListRule::Substring, ProfileLoader::ListRule::Substring,
        video ? ProfileLoader::ListRule::FrameRate : ProfileLoader::ListRule::Channels};
    for (int i = 0; i < 3 && i < option->lists.size(); ++i)
        c.lists[i] = ProfileLoader::optionChoices(option->lists.at(i), rules[i]);
    return c;
}

// The job the window launches for a row of the profile with these boxes;
// none, and a problem told, where the program builds none.
std::optional<ProfileJob> launchedJob(const ProfileEntry &entry, RowJobInput input,
                                      const QString &name, const QString &output,
                                      QStringList *problems) {
    input.outputPath = output;
    const RowJob row = RowJobBuilder::build(input);
    const JobPreparation::LaunchPlan plan =
        JobPreparation::prepare(row.arguments, row.effects, "1.333");
    if (!row.valid || !plan.problem.isEmpty()) {
        *problems << name + ": the program builds no job: " + row.error + plan.problem;
        return std::nullopt;
    }
    // Nothing the transcoder cannot take: no empty value, no "Auto".
    for (const QString &argument : row.arguments) {
        if (argument.isEmpty() || argument == "Auto" || argument == "default")
            *problems << name + ": '" + argument + "' in " + row.arguments.join(' ');
    }
    ProfileJob job;
    job.name = name;
    job.output = output;
    job.arguments = DeviceProfile::launchArguments(entry.fileName, plan.arguments);
    job.audioOnly = ProfileCatalogue::isAudioOnly(entry.categoryIndex);
    job.key = entry.key;
    job.frameRate = input.vframeRate.currentText();
    const QString bitrate = input.vbitrate.currentText();
    job.kbps = bitrate.endsWith('K') ? bitrate.chopped(1).toInt() : 0;
    return job;
}

// Every profile's new-row job; with everyCodec also one job per further codec
// entry of each group (the other group at its default).
QVector<ProfileJob> profileJobs(const QString &folder, const QString &source, bool everyCodec,
                                QStringList *problems) {
    QVector<ProfileJob> jobs;
    for (const ProfileEntry &entry : ProfileCatalogue::entries()) {
        QFile file(ProfileLoader::profilePath(stage(), entry.fileName));
        const std::optional<ProfileDocument> doc =
            file.open(QIODevice::ReadOnly) ? ProfileLoader::parse(file.readAll()) : std::nullopt;
        if (!doc) {
            *problems << "cannot read the profile " + entry.fileName;
            continue;
        }
        const ComboFill videoCodecs = ProfileLoader::codecChoices(doc->video);
        const ComboFill audioCodecs = ProfileLoader::codecChoices(doc->audio);
        QVector<QPair<int, int>> variants = {{videoCodecs.current, audioCodecs.current}};
        if (everyCodec) {
            for (int v = 0; v < videoCodecs.items.size(); ++v)
                if (v != videoCodecs.current)
                    variants.append({v, audioCodecs.current});
            for (int a = 0; a < audioCodecs.items.size(); ++a)
                if (a != audioCodecs.current)
                    variants.append({videoCodecs.current, a});
        }
        for (const auto &[v, a] : variants) {
            RowJobInput input = newRowInput(entry, source, folder);
            if (v != videoCodecs.current || a != audioCodecs.current) {
                const Choice video = choose(doc->video, v, true);
                const Choice audio = choose(doc->audio, a, false);
                input.vcodec = video.codec;
                input.vsize = video.lists[0];
                input.vbitrate = video.lists[1];
                input.vframeRate = video.lists[2];
                input.acodec = audio.codec;
                input.asamplerate = audio.lists[0];
                input.abitrate = audio.lists[1];
                input.achannels = audio.lists[2];
            }
            const QString name =
                QString("%1 %2 [%3 / %4]")
                    .arg(entry.key)
                    .arg(entry.description, input.vcodec.currentText(), input.acodec.currentText());
            const QString output = QString("%1/%2-%3-%4.%5")
                                       .arg(folder)
                                       .arg(entry.key)
                                       .arg(v)
                                       .arg(a)
                                       .arg(ProfileCatalogue::extension(entry.formatLabel));
            std::optional<ProfileJob> job = launchedJob(entry, input, name, output, problems);
            if (!job)
                continue;
            job->ownCodec = v == videoCodecs.current;
            jobs.append(*job);
        }
    }
    return jobs;
}

// Why a finished job is no good; empty when its file is whole: sound, and a
// picture unless the profile is for sound only, nothing else, and the
// source's length.
QString faultOf(const ProfileJob &job, const QProcess &process, double seconds = 2.0,
                double slack = 0.4) {
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString("exit %1").arg(process.exitCode());
    const Probe::Media m = Probe::read(job.output);
    if (!m.opened)
        return "the output cannot be read: " + m.error;
    QStringList kinds;
    for (const Probe::Stream &stream : m.streams)
        kinds << (stream.kind == Probe::Stream::Video   ? "video"
                  : stream.kind == Probe::Stream::Audio ? "audio"
                                                        : "other");
    kinds.removeDuplicates();
    kinds.sort();
    const QStringList expected =
        job.audioOnly ? QStringList{"audio"} : QStringList{"audio", "video"};
    if (kinds != expected)
        return QString("streams %1, expected %2").arg(kinds.join('+'), expected.join('+'));
    if (qAbs(m.duration - seconds) > slack)
        return QString("lasts %1 s").arg(m.duration);
    return {};
}

// The sound of a file decoded by ffmpeg: its length and when it first gets
// loud, in seconds (-1 when it never does).
struct Sound {
    double length = -1;
    double firstLoud = -1;
};

Sound decodeSound(const QString &file) {
    constexpr int kRate = 8000;
    constexpr int kLoud = 8000; // a quarter of full scale
    QProcess p;
    p.start(MediaPrograms::ffmpeg(),
            {"-v", "error", "-nostdin", "-i", "file:" + file, "-map", "0:a", "-ac", "1", "-ar",
             QString::number(kRate), "-f", "s16le", "-"});
    p.waitForFinished(kJobTimeoutMs);
    const QByteArray pcm = p.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    Sound sound;
    sound.length = double(count) / kRate;
    for (qsizetype i = 0; i < count && sound.firstLoud < 0; ++i) {
        if (qAbs(int(samples[i])) > kLoud)
            sound.firstLoud = double(i) / kRate;
    }
    return sound;
}

// The processors this test may run on.
QList<int> allowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QList<int> processors;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                processors << cpu;
        }
    }
    return processors;
}

// The picture of an output as ffprobe reads it, as JSON.
QProcess *startPictureProbe(const QString &output) {
    auto *p = new QProcess;
    p->start(MediaPrograms::ffprobe(),
             {"-v", "error", "-select_streams", "v:0", "-show_entries",
              "stream=codec_name,profile,level,width,height:packet=pts_time,dts_time,duration_time,"
              "size",
              "-of", "json", "file:" + output});
    return p;
}

// Runs the jobs a few at a time, each followed by a look at its picture;
// returns one message per job that failed.
QStringList runAll(const QVector<ProfileJob> &jobs) {
    QStringList failures;
    const QList<int> processors = allowedProcessors();
    int next = 0;
    int done = 0;
    std::function<void(int)> start;
    const auto advance = [&](int processor) {
        ++done;
        start(processor);
    };
    const auto finish = [&](QProcess *p, int index, int processor) {
        const ProfileJob &job = jobs.at(index);
        const QString text = QString::fromUtf8(p->readAllStandardError());
        const QString why = faultOf(job, *p, kProfileClipSeconds, kProfileClipSlack);
        p->deleteLater();
        const QString failure = job.name + ": %1\n  korvex " + job.arguments.join(' ') + "\n";
        if (!why.isEmpty() || job.audioOnly) {
            if (!why.isEmpty())
                failures << failure.arg(why) + text;
            advance(processor);
            return;
        }
        QProcess *probe = startPictureProbe(job.output);
        const auto judge = [&, probe, failure, processor, index] {
            const bool read = probe->error() != QProcess::FailedToStart && probe->exitCode() == 0;
            const QString fault = read
                                      ? pictureFault(jobs.at(index), probe->readAllStandardOutput())
                                      : "ffprobe cannot read it";
            if (!fault.isEmpty())
                failures << failure.arg(fault);
            probe->deleteLater();
            advance(processor);
        };
        QObject::connect(probe, &QProcess::finished, probe, judge);
        QObject::connect(probe, &QProcess::errorOccurred, probe,
                         [judge](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart)
                                 judge();
                         });
    };
    start = [&](int processor) {
        if (next >= jobs.size())
            return;
        const int index = next++;
        auto *p = new QProcess;
        // As the main program starts it: from the installation folder,
        // where the x264 preset the jobs name lies.
        p->setWorkingDirectory(stage());
        if (processor >= 0) {
            p->setChildProcessModifier([processor] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(processor, &one);
                sched_setaffinity(0, sizeof one, &one);
            });
        }
        QObject::connect(p, &QProcess::finished, p,
                         [&finish, p, index, processor] { finish(p, index, processor); });
        QObject::connect(p, &QProcess::errorOccurred, p,
                         [&finish, p, index, processor](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart)
                                 finish(p, index, processor);
                         });
        p->start(korvex(), jobs.at(index).arguments);
    };
    for (int slot = 0; slot < kParallelJobs; ++slot)
        start(processors.isEmpty() ? -1 : processors.at(slot % processors.size()));
    if (!QTest::qWaitFor([&] { return done == jobs.size(); },
                         TestTime::bound(kJobTimeoutMs) * int(jobs.size()) / kParallelJobs))
        failures << QString("%1 of %2 jobs did not end").arg(jobs.size() - done).arg(jobs.size());
    return failures;
}

// Writes the script of an edited 320x240 stereo row as the program does and
// runs the job the program launches for it.
void runEditedJob(const QStringList &arguments, const QStringList &effects, const QString &script,
                  const QString &trimDuration) {
    EditedScriptInput edited;
    edited.sourceSize = "320x240";
    edited.channels = "2";
    edited.sampleRate = "44100";
    edited.displayRatio = "1.333";
    edited.trimDuration = trimDuration;
    edited.arguments = arguments;
    edited.effects = effects;
    QString error;
    const std::optional<QString> text = EditedScript::build(edited, &error);
    QVERIFY2(text && EditedScript::write(script, *text, &error), qPrintable(error));
    const JobPreparation::LaunchPlan plan = JobPreparation::prepare(arguments, effects, "1.333");
    QVERIFY2(plan.readsScript && plan.problem.isEmpty(), qPrintable(plan.problem));

    const Run run = runKorvex(plan.arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
}

} // namespace

class TestKorvexProfiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runsEveryProfilesJob();
    void keepsTheDeviceOfChangedOptions();
    void convertsWithoutAMissingProfile();
    void runsTheFirstScript_data();
    void runsTheFirstScript();
    void runsAnEditedScript();
    void keepsEditedSoundInStep_data();
    void keepsEditedSoundInStep();

private:
    QString phoneClip();

    QTemporaryDir m_dir;
};

void TestKorvexProfiles::initTestCase() {
    QVERIFY(QFileInfo(korvex()).isExecutable());
    QVERIFY(QFileInfo::exists(media(".complete")));
    QVERIFY(m_dir.isValid());
    av_log_set_level(AV_LOG_ERROR); // reading the results back is no news
}

// A clip whose pictures come as a phone records them, made once.
QString TestKorvexProfiles::phoneClip() {
    const QString clip = m_dir.filePath("profile-clip.mp4");
    if (QFileInfo::exists(clip))
        return clip;
    const QString length = QString::number(kProfileClipSeconds);
    QProcess ff;
    // Three pictures in every eight ticks of 10 ms, as a phone records.
    // clang-format off
    ff.start(MediaPrograms::ffmpeg(), {"-v", "error", "-nostdin",
                        "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=100:duration=" + length,
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length,
                        "-vf", "select='eq(mod(n,8),0)+eq(mod(n,8),3)+eq(mod(n,8),6)'",
                        "-fps_mode", "vfr", "-video_track_timescale", "100",
                        "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", clip});
    // clang-format on
    if (!ff.waitForFinished(kJobTimeoutMs) || ff.exitCode() != 0)
        return QString();
    return clip;
}

void TestKorvexProfiles::runsEveryProfilesJob() {
    // KORVEX_EVERY_CODEC=1 also tries each further codec a profile offers
    // (several hundred jobs: for a manual check, too long for every run).
    const bool everyCodec = qEnvironmentVariableIntValue("KORVEX_EVERY_CODEC") == 1;
    const QString clip = phoneClip();
    QVERIFY(!clip.isEmpty());
    QVERIFY(Probe::read(clip).firstVideo()->variableRate);
    QStringList problems;
    const QVector<ProfileJob> jobs = profileJobs(m_dir.path(), clip, everyCodec, &problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    if (!everyCodec)
        QCOMPARE(jobs.size(), ProfileCatalogue::entries().size());
    const QStringList failures = runAll(jobs);
    // Each on its own: the test's message would cut a long list short.
    for (const QString &failure : failures)
        qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(),
             qPrintable(QString("%1 of %2 jobs failed").arg(failures.size()).arg(jobs.size())));
}

// A size and bitrate the user picks within a device's profile keep the
// device: Baseline or Main, at the level of the picture chosen.
void TestKorvexProfiles::keepsTheDeviceOfChangedOptions() {
    const QString clip = phoneClip();
    QVERIFY(!clip.isEmpty());
    const struct {
        int key;
        const char *size;
        const char *bitrate;
    } changes[] = {{400, "640x480", "512K"}, {200, "1280x720", "2000K"}};
    QVector<ProfileJob> jobs;
    QStringList problems;
    for (const auto &change : changes) {
        const ProfileEntry entry = *ProfileCatalogue::entry(
            change.key / ProfileCatalogue::kKeyFactor, change.key % ProfileCatalogue::kKeyFactor);
        RowJobInput in = newRowInput(entry, clip, m_dir.path());
        in.vsize.current = int(in.vsize.items.indexOf(change.size));
        in.vbitrate.current = int(in.vbitrate.items.indexOf(change.bitrate));
        QVERIFY(in.vsize.current >= 0 && in.vbitrate.current >= 0);
        const QString name =
            QString("%1 at %2 and %3").arg(entry.description, change.size, change.bitrate);
        const QString output = m_dir.filePath(QString("changed-%1.mp4").arg(change.key));
        if (const std::optional<ProfileJob> job = launchedJob(entry, in, name, output, &problems))
            jobs << *job;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    const QStringList failures = runAll(jobs);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

// A profile file gone from a hand-edited installation costs the job its
// device's limits, not the conversion; the log tells.
void TestKorvexProfiles::convertsWithoutAMissingProfile() {
    const QString output = m_dir.filePath("without-profile.mp4");
    const QStringList row = job(media("av.mp4"), {"-s", "320x240", "-vcodec", "libx264"}, output);
    const Run run = runKorvex(DeviceProfile::launchArguments("no-such-profile.xml", row));
    QVERIFY2(run.exitCode == 0, qPrintable(run.text));
    QVERIFY(QFileInfo(output).size() > 0);
    QVERIFY2(run.text.contains("korvex: note: profile/no-such-profile.xml: "),
             qPrintable(run.text));
}

void TestKorvexProfiles::runsTheFirstScript_data() {
    QTest::addColumn<QString>("clip");
    QTest::newRow("plain") << "av.mp4";
    QTest::newRow("double quote") << "quote\"double.mp4";
    QTest::newRow("non-Latin") << "日本語 ファイル.mp4";
}

// The first script a row gets must be one korvex reads: the scheduler hands
// it over in place of the source once a row is edited.
void TestKorvexProfiles::runsTheFirstScript() {
    QFETCH(QString, clip);
    const QString folder = m_dir.filePath(QString("first script %1").arg(QTest::currentDataTag()));
    const QStringList plugins =
        QDir(stage() + "/plugins").entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QVERIFY(plugins.size() >= 2);
    QVERIFY(QDir().mkpath(folder));

    RowJobInput in = newRowInput(*ProfileCatalogue::entry(0, 0), media(clip), folder);
    in.outputPath = folder + "/out.avi";
    in.avsImportPath = stage() + "/plugins/" + plugins.at(0);
    in.avsPluginPath = stage() + "/plugins/" + plugins.at(1);
    in.avsHeaderPath = stage() + "/HEADER.avs";
    const RowJob row = RowJobBuilder::build(in);
    QVERIFY2(row.valid && row.error.isEmpty(), qPrintable(row.error));
    QString problem;
    QVERIFY2(AvsScript::write(row.scriptPath, row.scriptText, &problem), qPrintable(problem));

    ProfileJob job;
    job.arguments = row.arguments;
    job.arguments[job.arguments.indexOf("-i") + 1] = row.scriptPath;
    job.output = in.outputPath;
    QProcess p;
    p.setWorkingDirectory(stage());
    p.start(korvex(), job.arguments);
    QVERIFY(p.waitForFinished(kJobTimeoutMs));
    const QString fault = faultOf(job, p);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + "\n" + p.readAllStandardError()));
}

void TestKorvexProfiles::runsAnEditedScript() {
    // A trimmed, cropped and brightened row as the program launches it.
    const QString source = m_dir.filePath("long \"take\" 2.mp4");
    QVERIFY(QFile::copy(media("long.mp4"), source));
    const QString script = m_dir.filePath("avsifile7.avs");
    // clang-format off
    const QStringList arguments = {"-ss", "2", "-t", "3", "-i", source,
                                   "-cropleft", "40", "-croptop", "20", "-cropright", "40", "-cropbottom", "20",
                                   "-y", "-s", "320x240", "-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                                   "-threads", "0", "-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2",
                                   m_dir.filePath("edited.mp4")};
    // clang-format on
    const QStringList effects = {"1", "40", "1", source, script, m_dir.filePath("avsifile7.png")};
    runEditedJob(arguments, effects, script, "12");
    if (QTest::currentTestFailed())
        return;
    const Probe::Media m = Probe::read(m_dir.filePath("edited.mp4"));
    QCOMPARE(m.firstVideo()->width, 320);
    QCOMPARE(m.firstVideo()->height, 240);
    QVERIFY2(qAbs(m.duration - 64 / 21.0) < 0.15, qPrintable(QString::number(m.duration)));
}

void TestKorvexProfiles::keepsEditedSoundInStep_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("brightness"); // Tweak units
    QTest::addColumn<double>("beep");        // seconds into the output
    QTest::addColumn<double>("duration");
    // clang-format off
    QTest::newRow("effect") << "0" << "3" << "40" << 1.5 << 3.0;
    QTest::newRow("trim")   << "1" << "2" << "0"  << 0.5 << 2.0;
    // clang-format on
}

// An MPEG-TS clock starts well after 0; an edited row of such a file must
// still give its sound at the picture's time and as long as the picture.
void TestKorvexProfiles::keepsEditedSoundInStep() {
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(QString, brightness);
    QFETCH(double, beep);
    QFETCH(double, duration);
    const QString source = m_dir.filePath("beep.ts");
    if (!QFileInfo::exists(source)) {
        // Three seconds of picture, and of sound with a beep at 1.5 s.
        QProcess ff;
        ff.start(MediaPrograms::ffmpeg(),
                 {"-v", "error", "-nostdin", "-f", "lavfi", "-i",
                  "testsrc2=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                  "aevalsrc='if(between(t,1.5,1.8),sin(2*PI*1000*t),0)':s=44100:d=3", "-ac", "2",
                  "-c:v", "mpeg2video", "-c:a", "mp2", source});
        QVERIFY(ff.waitForFinished(kJobTimeoutMs) && ff.exitCode() == 0);
        QVERIFY(Probe::read(source).startTime > 0.5);
    }
    const QString tag = QTest::currentDataTag();
    const QString script = m_dir.filePath("avsifile-" + tag + ".avs");
    const QString output = m_dir.filePath("beep-" + tag + ".mp4");
    const QStringList arguments = {"-ss",     start,     "-t",      length,    "-i",
                                   source,    "-y",      "-s",      "320x240", "-vcodec",
                                   "libx264", "-acodec", "libfaac", "-ar",     "44100",
                                   "-ab",     "128K",    "-ac",     "2",       output};
    const QStringList effects = {"1", brightness, "1", source, script, m_dir.filePath("none.png")};
    runEditedJob(arguments, effects, script, "3");
    if (QTest::currentTestFailed())
        return;
    const Probe::Media m = Probe::read(output);
    QVERIFY(m.firstVideo());
    const double picture = m.firstVideo()->duration;
    const Sound sound = decodeSound(output);
    const QString facts = QString("beep at %1 s, %2 s of sound under %3 s of picture")
                              .arg(sound.firstLoud)
                              .arg(sound.length)
                              .arg(picture);
    QVERIFY2(qAbs(sound.firstLoud - beep) < 0.1, qPrintable(facts));
    QVERIFY2(qAbs(picture - duration) < 1 / 21.0, qPrintable(facts));
    QVERIFY2(qAbs(sound.length - picture) < 1 / 21.0, qPrintable(facts));
}

QTEST_GUILESS_MAIN(TestKorvexProfiles)
#include "tst_korvexprofiles.moc"
