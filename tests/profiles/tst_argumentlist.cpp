/*
 * Checks the Arguments helpers that turn a profile's option texts into a transcoder argument list,
 * edit that list in place, and carry trim and crop pairs from an older list into a new one. Most
 * tests call build() with an OptionTexts value, the fixed input and output paths and a source
 * size. They then compare the result with a whole expected list or with a slice taken from an
 * option word onwards. The expected lists show the shape the helpers keep: "-i" and the input
 * first, then "-y", the options in a fixed order, and the output path as the last element.
 */
#include <QtTest>

#include "conversion/editoranswer.h"
#include "profiles/argumentlist.h"

using namespace Arguments;

namespace {

// Expected lists look for these two paths right after "-i" and as the last element.
const QString kIn = QStringLiteral("/media/in/clip.mts");
const QString kOut = QStringLiteral("/media/out/clip.avi");

// Sets all nine texts to usable values, so a test can change one field and see only that field's
// pair move; fullProfile shows the 22-element list they give.
OptionTexts profileTexts() {
    OptionTexts t;
    t.vcodec = "MPEG-4";
    t.vsize = "640x480";
    t.vbitrate = "1200K";
    t.vframeRate = "25fps";
    t.vaspect = "16:9";
    t.acodec = "MP3";
    t.asamplerate = "44100";
    t.abitrate = "128K";
    t.achannels = "Stereo";
    return t;
}

} // namespace

class TestArgumentList : public QObject {
    Q_OBJECT

private slots:
    void fullProfile();
    void sourceValuesAndEmptyTexts();
    void oddTexts_data();
    void oddTexts();
    void videoCodecTexts();
    void carryOverTrimAndCrop();
    void readingAndPlaces();
    void editingNeverTakesTheOutput();
    void trimming();
};

// Shows how texts become values: "25fps" becomes "25", "Stereo" becomes "2", "MPEG-4" becomes
// "mpeg4" and "MP3" becomes "libmp3lame". Size, bitrates, aspect and sample rate pass through as
// typed, and the source size "720x576" is not used because a size is given.
void TestArgumentList::fullProfile() {
    QCOMPARE(build(profileTexts(), kIn, kOut, "720x576"),
             (QStringList{"-i", kIn, "-y", "-s", "640x480", "-b", "1200K", "-r", "25", "-aspect",
                          "16:9", "-vcodec", "mpeg4", "-acodec", "libmp3lame", "-ar", "44100",
                          "-ab", "128K", "-ac", "2", kOut}));
    // A codec can bring more than one pair. For "H.264/MPEG-4 AVC", "-fpre" and "-threads 0" sit
    // between the codec value and "-acodec", so the slice from "-vcodec" spans seven elements.
    OptionTexts t = profileTexts();
    t.vcodec = "H.264/MPEG-4 AVC";
    const ArgumentList list = build(t, kIn, kOut, "720x576");
    QCOMPARE(list.mid(list.indexOf("-vcodec"), 7),
             (QStringList{"-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                          "-threads", "0", "-acodec"}));
}

// An "Auto" size takes the source size from build's fourth argument, giving "-s 720x576". An
// "Auto" frame rate, a "default" aspect and an empty bitrate each drop their pair, and an empty
// video codec gives "-vn" instead of a "-vcodec" pair.
void TestArgumentList::sourceValuesAndEmptyTexts() {
    OptionTexts t;
    t.vsize = "Auto";
    t.vbitrate = "";
    t.vframeRate = "Auto";
    t.vaspect = "default";
    t.vcodec = "";
    t.acodec = "MP3";
    t.asamplerate = "44100";
    t.abitrate = "128K";
    t.achannels = "Stereo";
    QCOMPARE(build(t, kIn, kOut, "720x576"),
             (QStringList{"-i", kIn, "-y", "-s", "720x576", "-vn", "-acodec", "libmp3lame", "-ar",
                          "44100", "-ab", "128K", "-ac", "2", kOut}));

    // "Auto" bitrates keep the source's rate: the pairs are left out.
    t.vcodec = "MPEG-4";
    t.vbitrate = "Auto";
    t.abitrate = "Auto";
    // Empty sample rate and channel texts drop "-ar" and "-ac" the same way.
    t.asamplerate = "";
    t.achannels = "";
    QCOMPARE(build(t, kIn, kOut, "720x576"),
             (QStringList{"-i", kIn, "-y", "-s", "720x576", "-vcodec", "mpeg4", "-acodec",
                          "libmp3lame", kOut}));

    // Every box empty (no profile could be read): only the frame of the list,
    // and the "-acodec" pair the audio options hang on.
    QCOMPARE(build(OptionTexts(), kIn, kOut, "720x576"),
             (QStringList{"-i", kIn, "-y", "-vn", "-acodec", "", kOut}));

    // An audio source has no size to keep.
    t = OptionTexts();
    t.vsize = "Auto";
    t.vcodec = "MPEG-4";
    t.acodec = "AAC";
    // With an empty source size, "Auto" leaves no "-s" pair at all; "AAC" maps to "libfaac".
    QCOMPARE(build(t, kIn, kOut, ""),
             (QStringList{"-i", kIn, "-y", "-vcodec", "mpeg4", "-acodec", "libfaac", kOut}));
}

// Each row names an option word, the text put in its box, and the value expected after the word. A
// zero value such as "0x480", "0K", "0fps" or "0:1" drops the pair, as does a text carrying a unit
// or a decimal comma that the row marks empty.
void TestArgumentList::oddTexts_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // empty: the pair is left out

    // clang-format off
    QTest::newRow("size with blanks")      << "-s"      << "640 x 480"  << "";
    QTest::newRow("size zero")             << "-s"      << "0x480"      << "";
    QTest::newRow("size word")             << "-s"      << "Large"      << "";
    QTest::newRow("size auto lower case")  << "-s"      << "auto"       << "";
    QTest::newRow("bitrate lower k")       << "-b"      << "768k"       << "768k";
    QTest::newRow("bitrate plain")         << "-b"      << "768"        << "768";
    QTest::newRow("bitrate word")          << "-b"      << "High"       << "";
    QTest::newRow("bitrate zero")          << "-b"      << "0K"         << "";
    QTest::newRow("bitrate decimal comma") << "-b"      << "1,5M"       << "";
    // The "fps" unit is cut off, so "29.97fps" gives "29.97"; a fraction such as "30000/1001"
    // passes through whole.
    QTest::newRow("rate fps")              << "-r"      << "29.97fps"   << "29.97";
    QTest::newRow("rate number")           << "-r"      << "120"        << "120";
    QTest::newRow("rate fps only")         << "-r"      << "fps"        << "";
    QTest::newRow("rate fraction")         << "-r"      << "30000/1001" << "30000/1001";
    QTest::newRow("rate zero")             << "-r"      << "0fps"       << "";
    QTest::newRow("aspect ratio")          << "-aspect" << "4:3"        << "4:3";
    QTest::newRow("aspect decimal")        << "-aspect" << "1.778"      << "1.778";
    QTest::newRow("aspect default")        << "-aspect" << "default"    << "";
    QTest::newRow("aspect Default")        << "-aspect" << "Default"    << "";
    QTest::newRow("aspect zero")           << "-aspect" << "0:1"        << "";
    QTest::newRow("sample rate")           << "-ar"     << "22050"      << "22050";
    QTest::newRow("sample rate unit")      << "-ar"     << "44.1kHz"    << "";
    QTest::newRow("sample rate auto")      << "-ar"     << "Auto"       << "";
    QTest::newRow("audio bitrate amr")     << "-ab"     << "12.2K"      << "12.2K";
    QTest::newRow("audio bitrate auto")    << "-ab"     << "Auto"       << "";
    // Channel texts go by name: lower-case "stereo" and a bare "2" give no pair, while "5.1"
    // becomes "6" and "Mono" becomes "1".
    QTest::newRow("channels lower case")   << "-ac"     << "stereo"     << "";
    QTest::newRow("channels number")       << "-ac"     << "2"          << "";
    QTest::newRow("channels 5.1")          << "-ac"     << "5.1"        << "6";
    QTest::newRow("channels mono")         << "-ac"     << "Mono"       << "1";
    // clang-format on
}

// Runs one row of oddTexts_data on top of the complete profile texts and checks either that the
// option word is absent or that its value matches exactly.
void TestArgumentList::oddTexts() {
    QFETCH(QString, word);
    QFETCH(QString, text);
    QFETCH(QString, value);
    // Pointers to members let one row set exactly the field that feeds its word, so the other
    // eight texts stay as profileTexts left them.
    const QHash<QString, QString OptionTexts::*> field{
        {"-s", &OptionTexts::vsize},       {"-b", &OptionTexts::vbitrate},
        {"-r", &OptionTexts::vframeRate},  {"-aspect", &OptionTexts::vaspect},
        {"-ar", &OptionTexts::asamplerate}, {"-ab", &OptionTexts::abitrate},
        {"-ac", &OptionTexts::achannels}};
    OptionTexts t = profileTexts();
    t.*field.value(word) = text;
    const ArgumentList list = build(t, kIn, kOut, "720x576");
    if (value.isEmpty())
        QCOMPARE(list.indexOf(word), -1);
    else
        QCOMPARE(Arguments::value(list, word), value);
    // Nothing the transcoder cannot take.
    for (const QString &element : list)
        QVERIFY(!element.isEmpty() && element != "Auto" && element != "default");
    // However a pair is dropped, the output path stays the last element.
    QCOMPARE(list.last(), kOut);
}

// "Xvid" maps to "libxvid" followed by "-threads 8", ahead of the audio options.
void TestArgumentList::videoCodecTexts() {
    OptionTexts t = profileTexts();
    t.vcodec = "Xvid";
    ArgumentList list = build(t, kIn, kOut, "");
    QCOMPARE(list.mid(list.indexOf("-vcodec"), 5),
             (QStringList{"-vcodec", "libxvid", "-threads", "8", "-acodec"}));
    // A codec the table does not hold never leaves "-vcodec" without a value.
    t.vcodec = "h.264/mpeg-4 avc";
    list = build(t, kIn, kOut, "");
    QCOMPARE(list.indexOf("-vcodec"), -1);
    QCOMPARE(list.indexOf("-vn"), -1);
    QVERIFY(list.contains("-acodec"));
}

// The previous list holds the "-ss" and "-t" trim pairs before "-i" and four crop pairs between
// the input and "-y". carryOver keeps those pairs and takes everything else from the fresh list,
// so the old "-vcodec flv" and the old output path are gone.
void TestArgumentList::carryOverTrimAndCrop() {
    const ArgumentList previous{"-ss", "12", "-t", "30", "-i", kIn, "-cropleft", "8", "-croptop",
                                "2", "-cropright", "4", "-cropbottom", "6", "-y", "-vcodec", "flv",
                                "-acodec", "libmp3lame", "/old/out.flv"};
    const ArgumentList fresh = build(profileTexts(), kIn, kOut, "720x576");
    const ArgumentList list = carryOver(previous, fresh);
    QCOMPARE(list.mid(0, 15),
             (QStringList{"-ss", "12", "-t", "30", "-i", kIn, "-cropleft", "8", "-croptop", "2",
                          "-cropright", "4", "-cropbottom", "6", "-y"}));
    // fresh.mid(3) is the fresh list after "-i", its input and "-y", so the rest of the result
    // equals it element for element.
    QCOMPARE(list.mid(15), fresh.mid(3));

    // Only what was there is carried.
    const ArgumentList cropped{"-i", kIn, "-croptop", "16", "-y", "-vn", "-acodec", "", kOut};
    // Only "-croptop 16" is present, so the result is the fresh list with that one pair (two
    // elements) inserted before "-y".
    QCOMPARE(carryOver(cropped, fresh).mid(0, 5), (QStringList{"-i", kIn, "-croptop", "16", "-y"}));
    QCOMPARE(carryOver(cropped, fresh).size(), fresh.size() + 2);
    // With no previous list there is nothing to carry, and the fresh list comes back unchanged.
    QCOMPARE(carryOver(ArgumentList(), fresh), fresh);

    // Trim pairs are taken by their words, wherever an older list kept them.
    const ArgumentList moved{"-i", kIn, "-y", "-ss", "5", "-t", "10", "-acodec", "", kOut};
    // Trim pairs stored after "-y" in an older list are still moved to the front, ahead of "-i".
    QCOMPARE(carryOver(moved, fresh).mid(0, 6), (QStringList{"-ss", "5", "-t", "10", "-i", kIn}));
}

// inputPath reads the element after "-i" and outputPath reads the last element. find matches the
// word exactly, case included, and gives its index (4 for "-acodec"). value gives a null string
// for an absent word.
void TestArgumentList::readingAndPlaces() {
    ArgumentList list{"-i", kIn, "-y", "-vn", "-acodec", "mp2", kOut};
    QCOMPARE(inputPath(list), kIn);
    QCOMPARE(outputPath(list), kOut);
    QCOMPARE(find(list, "-acodec"), 4);
    QCOMPARE(find(list, "-ACODEC"), -1);
    QCOMPARE(value(list, "-ss"), QString());

    // AfterOverwrite puts the pair right after "-y", AfterAudioCodec right after the "-acodec"
    // pair, and BeforeOverwrite right before "-y". Place::Nowhere adds nothing and returns false.
    QVERIFY(setOption(list, "-ar", "44100", Place::AfterOverwrite));
    QVERIFY(setOption(list, "-ab", "192K", Place::AfterAudioCodec));
    QVERIFY(setOption(list, "-cropleft", "4", Place::BeforeOverwrite));
    QVERIFY(!setOption(list, "-s", "320x240", Place::Nowhere));
    // Setting "-ar" a second time with the same value reports false and leaves the list as it is.
    QVERIFY(!setOption(list, "-ar", "44100", Place::AfterOverwrite));
    QCOMPARE(list, (QStringList{"-i", kIn, "-cropleft", "4", "-y", "-ar", "44100", "-vn", "-acodec",
                                "mp2", "-ab", "192K", kOut}));
    // An empty value removes the pair and still reports true.
    QVERIFY(setOption(list, "-ar", "", Place::AfterOverwrite));
    QCOMPARE(list.indexOf("-ar"), -1);

    setOutputPath(list, "/elsewhere/clip.mp2");
    QCOMPARE(list.last(), QString("/elsewhere/clip.mp2"));
    // Thirteen elements minus the removed "-ar" pair gives 11, and replacing the output path does
    // not change that count.
    QCOMPARE(list.size(), 11);
}

// Places the pairs in a list that has neither "-y" nor "-acodec" to anchor them.
void TestArgumentList::editingNeverTakesTheOutput() {
    // A list that lost its anchors still keeps the output path last.
    ArgumentList list{"-i", kIn, kOut};
    setOption(list, "-ar", "44100", Place::AfterOverwrite);
    setOption(list, "-ab", "128K", Place::AfterAudioCodec);
    QCOMPARE(list.last(), kOut);
    ArgumentList x264{"-i", kIn, "-y", "-vcodec", "libx264", "-threads", "0", kOut};
    // Replacing the codec also drops the "-threads 0" pair that came with libx264.
    replaceVideoCodec(x264, {"flv"});
    QCOMPARE(x264, (QStringList{"-i", kIn, "-y", "-vcodec", "flv", kOut}));
    ArgumentList dangling{"-i", kIn, "-y", "-ac", kOut};
    // "-ac" has no value of its own here, so the next element is the output path, and removing the
    // option must not take it.
    removeOption(dangling, "-ac");
    QCOMPARE(dangling.last(), kOut);
}

// The trim comes from the editor's answer, which sets it again on every edit.
void TestArgumentList::trimming() {
    // withEditorArguments puts "-ss" with the start and "-t" with the length ahead of "-i". A
    // second call replaces those pairs rather than adding more, so the first six elements show
    // only the newest values.
    ArgumentList list{"-i", kIn, "-y", "-vn", "-acodec", "mp2", kOut};
    QVERIFY(!isTrimmed(list));
    EditorAnswer answer;
    answer.start = "10";
    answer.length = "30";
    list = withEditorArguments(list, answer);
    QCOMPARE(list.mid(0, 6), (QStringList{"-ss", "10", "-t", "30", "-i", kIn}));
    answer.start = "12";
    answer.length = "20";
    list = withEditorArguments(list, answer);
    QCOMPARE(list.mid(0, 6), (QStringList{"-ss", "12", "-t", "20", "-i", kIn}));
    QVERIFY(isTrimmed(list));
}

// The argument helpers need no widgets, so the test runs without a QApplication.
QTEST_APPLESS_MAIN(TestArgumentList)
#include "tst_argumentlist.moc"
