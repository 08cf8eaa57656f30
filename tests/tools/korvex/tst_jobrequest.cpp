/*
 * Checks JobRequest::parse, which reads the main program's old-style ffmpeg word list into named
 * fields, and JobRequest::isProbe, which recognises the bare "-i file" probe call. Options land in
 * their fields as the text given. Crop values become integers: -1 when absent, a negative one read
 * as 0. A profile is accepted only when DeviceProfile::launchArguments puts it ahead of the list.
 * Anything outside the known words, or a list without exactly one input and an output, is refused
 * with a message.
 */
#include <QtTest>

#include "jobrequest.h"
#include "profiles/deviceprofile.h"

class TestJobRequest : public QObject {
    Q_OBJECT

private slots:
    void readsTheWholeVocabulary();
    void readsAnEditedAndTrimmedList();
    void emptyCodecGroupLeavesTheNextOption();
    void readsTheProfileAheadOfTheList();
    void refusesWhatIsNotInTheVocabulary_data();
    void refusesWhatIsNotInTheVocabulary();
    void recognisesTheProbeCommandLine();
};

void TestJobRequest::readsTheWholeVocabulary() {
    const QStringList list = QString("-i /in/clip.mts -y -s 640x480 -b 768K -r 25 -aspect 4:3 "
                                     "-vcodec libx264 -fpre x264/libx264-veryfast.ffpreset "
                                     "-threads 0 -acodec libfaac -ar 44100 -ab 128K -ac 2 "
                                     "/out/clip.mp4")
                                 .split(' ');
    JobRequest r;
    QString error;
    QVERIFY2(JobRequest::parse(list, &r, &error), qPrintable(error));
    QCOMPARE(r.input, QString("/in/clip.mts"));
    QCOMPARE(r.output, QString("/out/clip.mp4"));
    QVERIFY(r.overwrite);
    QCOMPARE(r.size, QString("640x480"));
    QCOMPARE(r.videoBitrate, QString("768K"));
    QCOMPARE(r.frameRate, QString("25"));
    QCOMPARE(r.aspect, QString("4:3"));
    QCOMPARE(r.videoCodec, QString("libx264"));
    QCOMPARE(r.presetFile, QString("x264/libx264-veryfast.ffpreset"));
    QCOMPARE(r.threads, QString("0"));
    QVERIFY(r.audioCodecGiven);
    QCOMPARE(r.audioCodec, QString("libfaac"));
    QCOMPARE(r.sampleRate, QString("44100"));
    QCOMPARE(r.audioBitrate, QString("128K"));
    QCOMPARE(r.channels, QString("2"));
    QVERIFY(!r.noVideo);
    // A crop that was never given reads as -1, not 0.
    QCOMPARE(r.cropLeft, -1);
}

void TestJobRequest::readsAnEditedAndTrimmedList() {
    // clang-format off
    const QStringList list = {"-ss", "12", "-t", "30", "-i", "/in/a b.avi",
                              "-cropleft", "8", "-croptop", "0", "-cropright", "-3", "-cropbottom", "2",
                              "-y", "-aspect", "4:3", "-vn", "-acodec", "", "-ab", "Auto", "/out/-x.mp3"};
    // clang-format on
    JobRequest r;
    QString error;
    QVERIFY2(JobRequest::parse(list, &r, &error), qPrintable(error));
    QCOMPARE(r.seek, QString("12"));
    QCOMPARE(r.length, QString("30"));
    QCOMPARE(r.cropLeft, 8);
    QCOMPARE(r.cropTop, 0);
    // The -3 crop on the right reads as 0.
    QCOMPARE(r.cropRight, 0); // a negative crop crops nothing
    QCOMPARE(r.cropBottom, 2);
    QVERIFY(r.noVideo);
    // "-acodec" followed by an empty value still counts as given, with an empty codec.
    QVERIFY(r.audioCodecGiven);
    QVERIFY(r.audioCodec.isEmpty());
    // An output that starts with "-" is still taken as the output, because it stands last.
    QCOMPARE(r.output, QString("/out/-x.mp3"));
}

void TestJobRequest::emptyCodecGroupLeavesTheNextOption() {
    // A codec text outside the table gives "-vcodec" with no group.
    const QStringList list = {"-i", "/in/a.avi", "-y", "-vcodec", "-acodec", "mp2", "/out/a.mpg"};
    JobRequest r;
    QString error;
    // "-vcodec" with no value leaves the codec empty, and "-acodec" after it is read as an option
    // of its own rather than taken as its value.
    QVERIFY2(JobRequest::parse(list, &r, &error), qPrintable(error));
    QVERIFY(r.videoCodec.isEmpty());
    QCOMPARE(r.audioCodec, QString("mp2"));
}

// As the main program launches a row's job: the row's list as it stands,
// behind the name of its profile.
void TestJobRequest::readsTheProfileAheadOfTheList() {
    const QStringList row = {"-i", "/in/a.avi", "-y", "-s", "640x480", "-acodec", "mp2", "/o.mp4"};
    JobRequest r;
    QString error;
    // The profile name, spaces and all, goes in front of the row's list and comes back whole in
    // deviceProfile.
    const QStringList launched = DeviceProfile::launchArguments("iPad2_ h264_hd.format.xml", row);
    QVERIFY2(JobRequest::parse(launched, &r, &error), qPrintable(error));
    QCOMPARE(r.deviceProfile, QString("iPad2_ h264_hd.format.xml"));
    QCOMPARE(r.input, QString("/in/a.avi"));
    QCOMPARE(r.size, QString("640x480"));
    QCOMPARE(r.output, QString("/o.mp4"));
}

// Each row must make parse() fail with a non-empty error. Among them: an empty list, a second
// "-i", "-i" with nothing after it, an empty output, and a profile given other than first or
// naming a path outside the profile folder.
void TestJobRequest::refusesWhatIsNotInTheVocabulary_data() {
    QTest::addColumn<QStringList>("list");
    QTest::newRow("unknown option") << QStringList{"-i", "a.avi", "-filter_complex", "x", "b.avi"};
    QTest::newRow("no input") << QStringList{"-y", "-acodec", "mp2", "b.mp2"};
    QTest::newRow("input without path") << QStringList{"-y", "-i"};
    QTest::newRow("two inputs") << QStringList{"-i", "a.avi", "-i", "c.avi", "b.avi"};
    QTest::newRow("crop not a number") << QStringList{"-i", "a.avi", "-cropleft", "x", "b.avi"};
    QTest::newRow("empty output") << QStringList{"-i", "a.avi", "-y", ""};
    QTest::newRow("nothing") << QStringList{};
    // The profile is a file of the installation's profile folder, named
    // ahead of the list and nowhere else.
    QTest::newRow("profile outside its folder")
        << QStringList{"-device_profile", "../skin.qss", "-i", "a.avi", "b.avi"};
    QTest::newRow("profile inside the list")
        << QStringList{"-i", "a.avi", "-device_profile", "x.xml", "b.avi"};
    QTest::newRow("profile alone") << QStringList{"-device_profile"};
}

void TestJobRequest::refusesWhatIsNotInTheVocabulary() {
    QFETCH(QStringList, list);
    JobRequest r;
    QString error;
    QVERIFY(!JobRequest::parse(list, &r, &error));
    QVERIFY(!error.isEmpty());
}

// Exactly "-i" and one path counts as a probe, even when the path starts with "-". An extra
// output, or a list without "-i", does not.
void TestJobRequest::recognisesTheProbeCommandLine() {
    QVERIFY(JobRequest::isProbe({"-i", "/media/clip.mp4"}));
    QVERIFY(JobRequest::isProbe({"-i", "-odd name.mp4"}));
    QVERIFY(!JobRequest::isProbe({"-i", "a.mp4", "b.mp4"}));
    QVERIFY(!JobRequest::isProbe({"-y", "a.mp4"}));
}

QTEST_APPLESS_MAIN(TestJobRequest)
#include "tst_jobrequest.moc"
