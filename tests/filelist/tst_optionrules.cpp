/*
 * Checks the option rules that rewrite a file row's transcoder argument list, its settings indexes
 * and its output media info when the user picks a value in one of the option boxes. Each test
 * builds a row from one of two fixed argument lists, calls one or more choose functions in turn on
 * that same row, and compares the rewritten list, indexes, info fields and returned slot effect
 * with exact expected values. Because the row is changed in place, later calls in a test depend on
 * what earlier calls left behind. The last two tests check the estimated-size text and the display
 * labels computed from media info alone.
 */
#include <QtTest>

#include "filelist/optionrules.h"
#include "profiles/argumentlist.h"

using namespace OptionRules;

namespace {

const QString kIn = QStringLiteral("/media/in/clip.mp4");
const QString kOut = QStringLiteral("/media/out/clip.mp4");

// The libx264 group is five entries long, and the codec tests expect it to be inserted and removed
// as one unit.
QStringList x264Group() {
    return {"libx264", "-fpre", "x264/libx264-veryfast.ffpreset", "-threads", "0"};
}

// A list as the builder makes it for an H.264 profile.
ArgumentList builtList() {
    // Indexes used by the tests: 0 "-i", 2 "-y", 3 and 4 the "-s" pair, 5 and 6 the "-b" pair,
    // then "-vcodec" and the five-entry group. This list has no "-r" or "-aspect" pair, so
    // choosing either one inserts it.
    return QStringList{"-i", kIn, "-y", "-s", "320x240", "-b", "768K", "-vcodec"} + x264Group() +
           QStringList{"-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2", kOut};
}

// The same list after the editor trimmed and cropped it.
ArgumentList editedList() {
    // Trim pairs come before "-i" and crop pairs between the input and "-y". The insertion test
    // checks that neither of these is split or moved.
    return QStringList{"-ss", "12", "-t", "30", "-i", kIn, "-cropleft", "8", "-croptop", "4", "-y",
                       "-vcodec", "mpeg4", "-acodec", "libmp3lame", kOut};
}

// Every settings index starts as "-1", so a test can tell which boxes a call recorded. The source
// values (640x480, 29.97 fps, 1200 kb/s, 100 s) and the output bitrates (768 and 128) feed every
// size estimate below.
RowState row(const ArgumentList &arguments) {
    RowState state;
    state.arguments = arguments;
    state.settingsIndexes = SettingsIndexList(FileRow::SettingsIndexCount, QStringLiteral("-1"));
    state.mediaInfo = FileRow::emptyMediaInfo();
    state.mediaInfo[FileRow::InputSize] = "640x480";
    state.mediaInfo[FileRow::InputFrameRate] = "29.97";
    state.mediaInfo[FileRow::InputBitrate] = "1200";
    state.mediaInfo[FileRow::DurationSeconds] = "100";
    state.mediaInfo[FileRow::OutputVideoBitrate] = "768";
    state.mediaInfo[FileRow::OutputAudioBitrate] = "128";
    return state;
}

} // namespace

// QtTest runs each private slot as its own test case, in declaration order.
class TestOptionRules : public QObject {
    Q_OBJECT

private slots:
    void videoSize();
    void videoBitrate();
    void frameRate();
    void aspect();
    void insertionKeepsEditedPairsWhole();
    void codecGroups();
    void xvidForcesTheAspect();
    void codecWithoutVideoOrTable();
    void audioCodec();
    void sampleRateAndChannels();
    void audioBitrate();
    void recordOutput();
    void labels();
};

void TestOptionRules::videoSize() {
    RowState r = row(builtList());
    // "Auto" replaces the value of the existing pair with the source size taken from the media
    // info, so the list keeps its length.
    chooseVideoSize(r, 0, "Auto");
    QCOMPARE(r.arguments.mid(3, 2), (QStringList{"-s", "640x480"}));
    QCOMPARE(r.mediaInfo[FileRow::OutputSize], QString("640x480"));
    QCOMPARE(r.settingsIndexes[FileRow::VSizeIndex], QString("0"));

    chooseVideoSize(r, 4, "1280x720");
    QCOMPARE(r.arguments.mid(3, 2), (QStringList{"-s", "1280x720"}));
    QCOMPARE(r.arguments.size(), builtList().size());

    // Texts the transcoder cannot take leave the pair out.
    chooseVideoSize(r, 5, "big");
    QCOMPARE(r.arguments.indexOf("-s"), -1);
    QCOMPARE(r.mediaInfo[FileRow::OutputSize], QString("big"));

    // "Auto" on a list without "-s" inserts nothing; the source size stays.
    chooseVideoSize(r, 0, "Auto");
    QCOMPARE(r.arguments.indexOf("-s"), -1);
    QCOMPARE(r.mediaInfo[FileRow::OutputSize], QString("640x480"));

    chooseVideoSize(r, 2, "320x240");
    // A size pair missing from the list goes directly after "-y", at index 3.
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-s", "320x240"}));
}

void TestOptionRules::videoBitrate() {
    RowState r = row(builtList());
    SlotEffect effect = chooseVideoBitrate(r, 0, "Auto");
    // "Auto" keeps the source's bitrate: no "-b Auto" for the transcoder.
    QCOMPARE(r.arguments.indexOf("-b"), -1);
    QVERIFY(!r.arguments.contains("Auto"));
    QCOMPARE(r.mediaInfo[FileRow::OutputVideoBitrate], QString("1200"));
    // 100 s × (1200 + 128) kb/s ÷ 8192
    QCOMPARE(r.mediaInfo[FileRow::EstimatedMB], QString("16.211"));
    QVERIFY(effect.sizeChanged);
    // The size text keeps one decimal. Other cases show it is cut rather than rounded: 10.156
    // gives "10.1MB".
    QCOMPARE(effect.sizeText, QString("16.2MB"));
    QVERIFY(effect.showOutputInfo);

    chooseVideoBitrate(r, 9, "1500K");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-b", "1500K"}));
    QCOMPARE(r.mediaInfo[FileRow::OutputVideoBitrate], QString("1500"));
    chooseVideoBitrate(r, 10, "2000K");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-b", "2000K"}));
    QCOMPARE(r.settingsIndexes[FileRow::VBitrateIndex], QString("10"));

    // An empty text (an empty box) leaves the list as it is; the estimate
    // then counts no video.
    const ArgumentList before = r.arguments;
    // Index -1 is stored as "-1", the same value a fresh row has.
    effect = chooseVideoBitrate(r, -1, "");
    QCOMPARE(r.arguments, before);
    QCOMPARE(r.mediaInfo[FileRow::OutputVideoBitrate], QString());
    // With no video bitrate, only audio is counted: 100 × 128 ÷ 8192 = 1.5625, shown as "1.5MB".
    QCOMPARE(effect.sizeText, QString("1.5MB"));
    QCOMPARE(r.settingsIndexes[FileRow::VBitrateIndex], QString("-1"));
}

void TestOptionRules::frameRate() {
    RowState r = row(builtList());
    chooseFrameRate(r, 6, "25fps");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-r", "25"}));
    QCOMPARE(r.mediaInfo[FileRow::OutputFrameRate], QString("25"));

    // Unlike size, "Auto" with a "-r" pair already present puts the source rate into the pair
    // instead of removing it.
    chooseFrameRate(r, 0, "Auto");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-r", "29.97"}));
    QCOMPARE(r.mediaInfo[FileRow::OutputFrameRate], QString("29.97"));

    chooseFrameRate(r, 1, "30");
    QCOMPARE(Arguments::value(r.arguments, "-r"), QString("30"));

    // "fps" alone has no number: no "-r" with an empty value.
    chooseFrameRate(r, 2, "fps");
    QCOMPARE(r.arguments.indexOf("-r"), -1);
    QVERIFY(!r.arguments.contains(QString()));
}

void TestOptionRules::aspect() {
    RowState r = row(builtList());
    // An aspect choice does not change the size estimate, so the effect does not ask to show the
    // output info.
    SlotEffect effect = chooseAspect(r, 2, "16:9");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-aspect", "16:9"}));
    QCOMPARE(r.settingsIndexes[FileRow::VaspectIndex], QString("2"));
    QVERIFY(!effect.showOutputInfo);
    chooseAspect(r, 1, "4:3");
    QCOMPARE(Arguments::value(r.arguments, "-aspect"), QString("4:3"));
    // "default" removes the pair, which brings the list back to exactly the built list.
    chooseAspect(r, 0, "default");
    QCOMPARE(r.arguments, builtList());
    chooseAspect(r, -1, "");
    QCOMPARE(r.arguments, builtList());
    QCOMPARE(r.settingsIndexes[FileRow::VaspectIndex], QString("-1"));
}

void TestOptionRules::insertionKeepsEditedPairsWhole() {
    RowState r = row(editedList());
    chooseVideoSize(r, 1, "320x240");
    chooseVideoBitrate(r, 2, "512K");
    chooseFrameRate(r, 3, "25fps");
    chooseAspect(r, 1, "4:3");
    chooseSampleRate(r, 2, "44100");
    chooseChannels(r, 1, "Stereo");
    // Each pair is inserted directly after "-y", so the pairs end up in the reverse order of the
    // calls: channels, then sample rate, aspect, rate, bitrate, size.
    chooseAudioBitrate(r, 5, "128K");
    // Each missing pair goes directly after "-y", the audio bitrate after the
    // "-acodec" pair; the trim pairs stay in front and the crop pairs before "-y".
    QCOMPARE(r.arguments, (QStringList{"-ss", "12", "-t", "30", "-i", kIn, "-cropleft", "8",
                                       "-croptop", "4", "-y", "-ac", "2", "-ar", "44100", "-aspect",
                                       "4:3", "-r", "25", "-b", "512K", "-s", "320x240", "-vcodec",
                                       "mpeg4", "-acodec", "libmp3lame", "-ab", "128K", kOut}));
}

void TestOptionRules::codecGroups() {
    RowState r = row(builtList());
    const QStringList aspects = aspectItems();
    // The whole five-entry libx264 group is replaced by the single encoder name.
    chooseVideoCodec(r, 3, "FLV", aspects);
    QCOMPARE(r.arguments,
             (QStringList{"-i", kIn, "-y", "-s", "320x240", "-b", "768K", "-vcodec", "flv",
                          "-acodec", "libfaac", "-ar", "44100", "-ab", "128K", "-ac", "2", kOut}));
    QCOMPARE(r.mediaInfo[FileRow::OutputVideoCodec], QString("FLV"));
    QCOMPARE(r.settingsIndexes[FileRow::VcodecIndex], QString("3"));

    chooseVideoCodec(r, 0, "H.264/MPEG-4 AVC", aspects);
    // Choosing H.264 again reinserts the full group, so the list equals the original.
    QCOMPARE(r.arguments, builtList());

    // A group that does not start with libx264 goes in by its encoder name
    // alone, and only the old encoder name is taken out.
    r.arguments = QStringList{"-i", kIn, "-y", "-vcodec", "libxvid", "-threads", "8", "-acodec",
                              "libmp3lame", kOut};
    // "-threads 8" belongs to the old group, but only "libxvid" is replaced.
    chooseVideoCodec(r, 1, "MPEG-4", aspects);
    QCOMPARE(r.arguments, (QStringList{"-i", kIn, "-y", "-vcodec", "mpeg4", "-threads", "8",
                                       "-acodec", "libmp3lame", kOut}));

    // libx264 in a cropped and trimmed list: the group ends at "-acodec".
    r.arguments = editedList();
    chooseVideoCodec(r, 0, "H.264/MPEG-4 AVC", aspects);
    // After the group is inserted into the edited list, the next codec choice must remove it back
    // up to "-acodec". The test then expects the edited list with "wmv2" as the encoder for the
    // "wmv3" text.
    chooseVideoCodec(r, 2, "wmv3", aspects);
    QCOMPARE(r.arguments, editedList().replaceInStrings(QRegularExpression("^mpeg4$"), "wmv2"));
}

void TestOptionRules::xvidForcesTheAspect() {
    // Xvid resets the aspect to the source's own: no "-aspect" pair is left
    // that the job could mistake for the user's choice.
    RowState r = row(builtList());
    chooseAspect(r, 2, "16:9");
    QCOMPARE(Arguments::value(r.arguments, "-aspect"), QString("16:9"));
    // Passing the aspect items lets the Xvid rule reset the aspect to item 0. The returned effect
    // carries that index so the box can follow.
    const SlotEffect effect = chooseVideoCodec(r, 2, "Xvid", aspectItems());
    QCOMPARE(effect.aspectIndex, 0);
    QCOMPARE(r.settingsIndexes[FileRow::VaspectIndex], QString("0"));
    QCOMPARE(r.settingsIndexes[FileRow::VcodecIndex], QString("2"));
    QCOMPARE(r.arguments, (QStringList{"-i", kIn, "-y", "-s", "320x240", "-b", "768K", "-vcodec",
                                       "libxvid", "-acodec", "libfaac", "-ar", "44100", "-ab",
                                       "128K", "-ac", "2", kOut}));

    // A ratio the user picks afterwards stays the user's.
    chooseAspect(r, 1, "4:3");
    QCOMPARE(Arguments::value(r.arguments, "-aspect"), QString("4:3"));

    // Without the aspect entries ("General Audio" leaves the box empty) the
    // aspect stays untouched.
    RowState plain = row(builtList());
    // With an empty item list there is no index to reset to, so the effect reports -1 and the
    // aspect index stays "-1".
    const SlotEffect none = chooseVideoCodec(plain, 2, "Xvid", {});
    QCOMPARE(none.aspectIndex, -1);
    QCOMPARE(plain.arguments.indexOf("-aspect"), -1);
    QCOMPARE(plain.settingsIndexes[FileRow::VaspectIndex], QString("-1"));
}

void TestOptionRules::codecWithoutVideoOrTable() {
    // A codec text the table does not know never leaves "-vcodec" without a
    // value: the pair goes, and the transcoder uses the format's own codec.
    RowState r = row(builtList());
    // The "-vcodec" entry and its whole libx264 group are removed, so "-b 768K" is followed
    // directly by "-acodec libfaac".
    chooseVideoCodec(r, 4, "Cinepak", aspectItems());
    QCOMPARE(r.arguments.indexOf("-vcodec"), -1);
    QCOMPARE(r.arguments.mid(5, 4), (QStringList{"-b", "768K", "-acodec", "libfaac"}));

    // ... and a known codec brings it back in front of "-acodec".
    chooseVideoCodec(r, 1, "MPEG-4", aspectItems());
    QCOMPARE(r.arguments.mid(5, 5), (QStringList{"-b", "768K", "-vcodec", "mpeg4", "-acodec"}));

    // An audio-only list stays audio-only.
    const ArgumentList audioOnly{"-i", kIn, "-y", "-vn", "-acodec", "libmp3lame", kOut};
    RowState a = row(audioOnly);
    // The "-vn" list gets no "-vcodec" pair. The index is still recorded, but the output video
    // codec stays empty.
    const SlotEffect effect = chooseVideoCodec(a, 1, "MPEG-4", aspectItems());
    QCOMPARE(a.arguments, audioOnly);
    QVERIFY(!effect.showOutputInfo);
    QCOMPARE(a.settingsIndexes[FileRow::VcodecIndex], QString("1"));
    QCOMPARE(a.mediaInfo[FileRow::OutputVideoCodec], QString());
}

void TestOptionRules::audioCodec() {
    RowState r = row(builtList());
    chooseAudioCodec(r, 1, "MP3");
    QCOMPARE(Arguments::value(r.arguments, "-acodec"), QString("libmp3lame"));
    QCOMPARE(r.mediaInfo[FileRow::OutputAudioCodec], QString("libmp3lame"));
    QCOMPARE(r.settingsIndexes[FileRow::AcodecIndex], QString("1"));
    // The pair stays (the audio options are placed after it) with an empty
    // encoder for a text the table does not hold.
    chooseAudioCodec(r, 2, "Vorbis");
    QCOMPARE(r.arguments.indexOf("-acodec") + 1, r.arguments.indexOf(QString()));
    QCOMPARE(r.arguments.size(), builtList().size());
}

void TestOptionRules::sampleRateAndChannels() {
    RowState r = row(QStringList{"-i", kIn, "-y", "-vn", "-acodec", "libmp3lame", kOut});
    chooseSampleRate(r, 2, "44100");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-ar", "44100"}));
    chooseSampleRate(r, 3, "48000");
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-ar", "48000"}));
    QCOMPARE(r.settingsIndexes[FileRow::ASamplerateIndex], QString("3"));
    chooseSampleRate(r, 0, "Auto");
    QCOMPARE(r.arguments.indexOf("-ar"), -1);

    chooseChannels(r, 2, "5.1");
    // The channel text is mapped to a count: "5.1" gives 6 and "Mono" gives 1. In the insertion
    // test "Stereo" gives 2.
    QCOMPARE(r.arguments.mid(2, 3), (QStringList{"-y", "-ac", "6"}));
    chooseChannels(r, 0, "Mono");
    QCOMPARE(Arguments::value(r.arguments, "-ac"), QString("1"));
    // Lower-case "stereo" does not match and removes the pair, yet the index is still stored.
    chooseChannels(r, 1, "stereo");
    QCOMPARE(r.arguments.indexOf("-ac"), -1);
    QCOMPARE(r.settingsIndexes[FileRow::AChannelsIndex], QString("1"));
}

void TestOptionRules::audioBitrate() {
    RowState r =
        row(QStringList{"-i", kIn, "-y", "-vn", "-acodec", "libmp3lame", "-ac", "2", kOut});
    // The audio bitrate pair goes directly after the "-acodec" pair rather than after "-y".
    SlotEffect effect = chooseAudioBitrate(r, 5, "128K");
    QCOMPARE(r.arguments, (QStringList{"-i", kIn, "-y", "-vn", "-acodec", "libmp3lame", "-ab",
                                       "128K", "-ac", "2", kOut}));
    QCOMPARE(r.mediaInfo[FileRow::OutputAudioBitrate], QString("128"));
    QVERIFY(effect.sizeChanged);

    effect = chooseAudioBitrate(r, 0, "Auto");
    QCOMPARE(r.arguments.indexOf("-ab"), -1);
    // "Auto" removes the pair and records 64 as the output audio bitrate for the estimate.
    QCOMPARE(r.mediaInfo[FileRow::OutputAudioBitrate], QString("64"));
    // 100 s × (768 + 64) kb/s ÷ 8192
    QCOMPARE(r.mediaInfo[FileRow::EstimatedMB], QString("10.156"));
    QCOMPARE(effect.sizeText, QString("10.1MB"));

    // A text with no number removes the pair and is stored as it stands. The estimate counts no
    // audio: 100 × 768 ÷ 8192 = 9.375, shown as "9.3MB".
    effect = chooseAudioBitrate(r, 3, "loud");
    QCOMPARE(r.arguments.indexOf("-ab"), -1);
    QCOMPARE(r.mediaInfo[FileRow::OutputAudioBitrate], QString("loud"));
    QCOMPARE(effect.sizeText, QString("9.3MB"));
}

void TestOptionRules::recordOutput() {
    // An empty argument list is enough here, because recordOutput works only on the media info.
    MediaInfo info = row({}).mediaInfo;
    OutputTexts texts{"AVI", "MPEG-4", "MP3", "Auto", "Auto", "Auto"};
    // The "Auto" texts fall back to the source values, giving 100 × (1200 + 128) ÷ 8192 = 16.2MB.
    QCOMPARE(OptionRules::recordOutput(info, texts), QString("16.2MB"));
    QCOMPARE(info[FileRow::OutputFormat], QString("AVI"));
    QCOMPARE(info[FileRow::OutputVideoCodec], QString("MPEG-4"));
    QCOMPARE(info[FileRow::OutputAudioCodec], QString("MP3"));
    QCOMPARE(info[FileRow::OutputFrameRate], QString("29.97"));
    QCOMPARE(info[FileRow::OutputSize], QString("640x480"));
    QCOMPARE(info[FileRow::OutputVideoBitrate], QString("1200"));

    texts = {"MP4", "H.264/MPEG-4 AVC", "AAC", "25fps", "320x240", "768K"};
    // 25fps is stored as "25" and 768K as "768". The estimate is 100 × (768 + 128) ÷ 8192 =
    // 10.9375, stored as "10.938" and shown as "10.9MB".
    QCOMPARE(OptionRules::recordOutput(info, texts), QString("10.9MB"));
    QCOMPARE(info[FileRow::OutputFrameRate], QString("25"));
    QCOMPARE(info[FileRow::OutputSize], QString("320x240"));
    QCOMPARE(info[FileRow::OutputVideoBitrate], QString("768"));
    QCOMPARE(info[FileRow::EstimatedMB], QString("10.938"));
}

void TestOptionRules::labels() {
    MediaInfo info = FileRow::emptyMediaInfo();
    info[FileRow::OutputFormat] = "AVI";
    info[FileRow::OutputAudioCodec] = "libfaac";
    info[FileRow::OutputVideoBitrate] = "1200";
    info[FileRow::OutputSize] = "640x480";
    info[FileRow::OutputVideoCodec] = "MPEG-4";
    // The audio encoder name is mapped to a display name, here "libfaac" to "AAC". A bitrate gets
    // the kbps unit, and an empty frame rate gets no unit.
    OutputLabels l = outputLabels(info, false);
    QCOMPARE(l.format, QString("AVI"));
    QCOMPARE(l.audioCodec, QString("AAC"));
    QCOMPARE(l.frameRate, QString()); // no rate, no unit
    QCOMPARE(l.videoBitrate, QString("1200kbps"));
    QCOMPARE(l.videoSize, QString("640x480"));
    QCOMPARE(l.videoCodec, QString("MPEG-4"));

    info[FileRow::OutputAudioCodec] = "libmp3lame";
    // With true as the second argument, all four video labels come back empty while the format and
    // audio labels are still filled.
    l = outputLabels(info, true);
    QCOMPARE(l.audioCodec, QString("mp3"));
    QCOMPARE(l.format, QString("AVI"));
    QVERIFY(l.frameRate.isEmpty() && l.videoBitrate.isEmpty() && l.videoSize.isEmpty() &&
            l.videoCodec.isEmpty());
}

// Runs the tests without creating a QApplication. The moc include that follows is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestOptionRules)
#include "tst_optionrules.moc"
