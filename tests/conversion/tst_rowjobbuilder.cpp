/*
 * Checks RowJobBuilder::build, which turns the combo boxes' states, one row's probe facts and any
 * earlier job of that row into a RowJob, and RowJobBuilder::store, which writes that job onto a
 * tree row. A build with a new input path yields arguments, settings indexes, option lists, a
 * seeded effect list and script text. A build without one takes the source from previousArguments,
 * keeps previousEffects and leaves the script empty. aviInput supplies the baseline, and each test
 * changes only the fields it examines.
 */
#include <QTreeWidgetItem>
#include <QtTest>

#include "conversion/rowjobbuilder.h"
#include "profiles/argumentlist.h"

namespace {

const QString kSource = QStringLiteral("/media/in/clip.mts");
// With scriptNumber left at its default the script lands at kScriptFolder + "/avsifile0.avs", with
// a .png of the same number beside it.
const QString kScriptFolder = QStringLiteral("/home/u/.quillora/tmp");

ComboState combo(const QStringList &items, int current) {
    return ComboState{items, current};
}

// The combo boxes as the AVI profile leaves them, with one row's probe facts.
RowJobInput aviInput(const QString &scriptFolder) {
    RowJobInput in;
    in.deviceIndex = 0;
    in.profileIndex = 0;
    in.profileDetails =
        combo({"AVI - Audio-Video Interleaved(*.avi)", "MP4 - MPEG-4 Video(*.mp4)"}, 0);
    in.vcodec = combo({"MPEG-4", "Xvid"}, 0);
    in.vsize = combo({"Auto", "320x240"}, 0);
    // Only vbitrate, asamplerate, abitrate and achannels point past their first entry, so the job
    // carries "-b 1200K", "-ar 44100", "-ab 128K" and "-ac 2". vsize "Auto" yields the source's
    // own 720x576.
    in.vbitrate = combo({"Auto", "1200K"}, 1);
    in.vframeRate = combo({"Auto", "25fps"}, 0);
    in.vaspect = combo({"default", "4:3", "16:9"}, 0);
    in.acodec = combo({"MP3", "ac3"}, 0);
    in.asamplerate = combo({"22050", "44100"}, 1);
    in.abitrate = combo({"96K", "128K"}, 1);
    in.achannels = combo({"Mono", "Stereo"}, 1);
    in.newInputPath = kSource;
    in.mediaInfo = FileRow::emptyMediaInfo();
    // Only three probe facts are filled. InputSize feeds "-s" and the script's Crop, DisplayRatio
    // feeds its DisplayRatio call, and ExactDuration feeds its Trim.
    in.mediaInfo[FileRow::InputSize] = "720x576";
    in.mediaInfo[FileRow::DisplayRatio] = "1.250";
    in.mediaInfo[FileRow::ExactDuration] = "83.4";
    in.outputPath = "/media/out/clip.avi";
    in.scriptFolder = scriptFolder;
    in.avsHeaderPath = "/opt/quillora/HEADER.avs";
    return in;
}

} // namespace

class TestRowJobBuilder : public QObject {
    Q_OBJECT

private slots:
    void newRow();
    void rebuildKeepsInputEffectsAndScript();
    void rebuildCarriesTrimAndCrop();
    void emptyCombos();
    void rowsGetTheirOwnScripts();
    void xvidAspectOnTheRowBeingBuilt();
    void noInput();
    void unquotableSource();
    void storeIntoTheRow();
};

void TestRowJobBuilder::newRow() {
    const RowJob job = RowJobBuilder::build(aviInput(kScriptFolder));
    QVERIFY(job.valid);
    QVERIFY2(job.error.isEmpty(), qPrintable(job.error));
    QCOMPARE(job.arguments,
             (QStringList{"-i", kSource, "-y", "-s", "720x576", "-b", "1200K", "-vcodec", "mpeg4",
                          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2",
                          "/media/out/clip.avi"}));
    // One entry each for device and profile index, then one per combo's current index, 11 in all.
    // The four combos set to index 1 in aviInput give the four "1"s.
    QCOMPARE(job.settingsIndexes,
             (QStringList{"0", "0", "0", "0", "1", "0", "0", "0", "1", "1", "1"}));
    QCOMPARE(job.optionItems.at(FileRow::VcodecItems), (QStringList{"MPEG-4", "Xvid"}));
    QCOMPARE(job.optionItems.at(FileRow::VaspectItems), (QStringList{"default", "4:3", "16:9"}));
    QCOMPARE(job.optionItems.at(FileRow::ProfileDetailsItems).size(), 2);
    QVERIFY(job.seedsEffects);
    // A seeded effect list has six entries: three values, the source path, then the script and its
    // .png in scriptFolder.
    QCOMPARE(job.effects, (QStringList{"1", "0", "1", kSource, kScriptFolder + "/avsifile0.avs",
                                       kScriptFolder + "/avsifile0.png"}));
    const QString &script = job.scriptText;
    QVERIFY(script.contains("clip = FFmpegSource2(\"/media/in/clip.mts\""));
    QVERIFY(script.contains("OutputChannels = 2\nOutputSamplesPerSec = 44100\n"));
    QVERIFY(script.contains("clip = clip.Crop(0, 0, 720, 576)"));
    QVERIFY(script.contains("clip = clip.DisplayRatio(1.250)"));
    QVERIFY(script.contains("clip = clip.Trim(0, 1751)"));
}

void TestRowJobBuilder::rebuildKeepsInputEffectsAndScript() {
    RowJobInput in = aviInput(kScriptFolder);
    const RowJob first = RowJobBuilder::build(in);

    // A profile choice: no file is being added, the combo boxes show MP4.
    in.newInputPath.clear();
    in.previousArguments = first.arguments;
    in.previousEffects = first.effects;
    in.outputPath = "/media/out/clip.mp4";
    in.profileIndex = 1;
    in.vcodec = combo({"H.264/MPEG-4 AVC", "MPEG-4"}, 0);
    in.achannels = combo({"Mono", "Stereo"}, 0);
    // The codec and output change, but seedsEffects stays false and the effects come back
    // unchanged, so store leaves the row's list alone.
    const RowJob second = RowJobBuilder::build(in);
    QCOMPARE(Arguments::inputPath(second.arguments), kSource);
    QCOMPARE(second.arguments.last(), QString("/media/out/clip.mp4"));
    QCOMPARE(Arguments::value(second.arguments, "-vcodec"), QString("libx264"));
    QCOMPARE(second.settingsIndexes.at(FileRow::ProfileIndex), QString("1"));
    QVERIFY(!second.seedsEffects);
    QCOMPARE(second.effects, first.effects);
    QVERIFY(second.scriptText.isEmpty()); // the first one's script stays as it is
}

void TestRowJobBuilder::rebuildCarriesTrimAndCrop() {
    RowJobInput in = aviInput(kScriptFolder);
    in.newInputPath.clear();
    // The "-ss"/"-t" pair before "-i" and "-cropleft" after it are carried into the rebuilt job:
    // its first nine entries, up to "-y", match.
    in.previousArguments =
        QStringList{"-ss", "12", "-t",      "30",  "-i",      kSource,      "-cropleft",
                    "8",   "-y", "-vcodec", "flv", "-acodec", "libmp3lame", "/o/a.flv"};
    in.previousEffects = QStringList{
        "2.5", "10", "1", kSource, kScriptFolder + "/avsifile7.avs", kScriptFolder + "/avsifile7.png"};
    const RowJob job = RowJobBuilder::build(in);
    QCOMPARE(job.arguments.mid(0, 9),
             (QStringList{"-ss", "12", "-t", "30", "-i", kSource, "-cropleft", "8", "-y"}));
    QCOMPARE(job.effects, in.previousEffects);
    QVERIFY(!job.seedsEffects); // its script is the editor's to write
    QVERIFY(job.scriptText.isEmpty());
}

void TestRowJobBuilder::emptyCombos() {
    // Every combo is default-constructed: each gives index -1 and an empty option list. The job
    // stays valid, and its arguments carry "-vn" and no video options.
    RowJobInput in;
    in.deviceIndex = 1;
    in.profileIndex = 3;
    in.newInputPath = kSource;
    in.outputPath = "/media/out/clip.amr";
    in.scriptFolder = kScriptFolder;
    const RowJob job = RowJobBuilder::build(in);
    QVERIFY(job.valid);
    QCOMPARE(job.settingsIndexes,
             (QStringList{"1", "3", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"}));
    for (const QStringList &items : job.optionItems)
        QVERIFY(items.isEmpty());
    QCOMPARE(job.arguments,
             (QStringList{"-i", kSource, "-y", "-vn", "-acodec", "", "/media/out/clip.amr"}));
}

void TestRowJobBuilder::rowsGetTheirOwnScripts() {
    const RowJob a = RowJobBuilder::build(aviInput(kScriptFolder));
    RowJobInput next = aviInput(kScriptFolder);
    // scriptNumber picks the numbered file name, so two rows built with one folder get different
    // script paths.
    next.scriptNumber = 1;
    const RowJob b = RowJobBuilder::build(next);
    QCOMPARE(a.scriptPath, kScriptFolder + "/avsifile0.avs");
    QCOMPARE(b.scriptPath, kScriptFolder + "/avsifile1.avs");
    QVERIFY(!a.scriptText.isEmpty() && !b.scriptText.isEmpty());
}

void TestRowJobBuilder::xvidAspectOnTheRowBeingBuilt() {
    RowJobInput in = aviInput(kScriptFolder);
    in.vcodec = combo({"MPEG-4", "Xvid"}, 1);
    in.vaspect.current = 2; // "16:9" in the box: Xvid takes the source's own shape
    const RowJob job = RowJobBuilder::build(in);
    // With Xvid the build records aspect index 0 whatever the box shows and adds no "-aspect". The
    // codec is followed by "-threads 8".
    QCOMPARE(job.settingsIndexes.at(FileRow::VaspectIndex), QString("0"));
    QCOMPARE(job.arguments.indexOf("-aspect"), -1);
    QCOMPARE(job.arguments.mid(job.arguments.indexOf("-vcodec"), 4),
             (QStringList{"-vcodec", "libxvid", "-threads", "8"}));

    // Without aspect entries (an audio category) nothing is forced.
    in.vaspect = ComboState();
    const RowJob plain = RowJobBuilder::build(in);
    QCOMPARE(plain.settingsIndexes.at(FileRow::VaspectIndex), QString("-1"));
    QCOMPARE(plain.arguments.indexOf("-aspect"), -1);
}

void TestRowJobBuilder::noInput() {
    RowJobInput in = aviInput(kScriptFolder);
    in.newInputPath.clear();
    // Neither newInputPath nor previousArguments gives a source. The job is invalid with an error
    // and no arguments, and store then writes an empty argument list to the row.
    const RowJob job = RowJobBuilder::build(in);
    QVERIFY(!job.valid);
    QVERIFY(!job.error.isEmpty());
    QVERIFY(job.arguments.isEmpty());
    QVERIFY(job.scriptText.isEmpty());
    QTreeWidgetItem item;
    RowJobBuilder::store(&item, job);
    QVERIFY(FileRow::arguments(&item).isEmpty());
}

void TestRowJobBuilder::unquotableSource() {
    RowJobInput in = aviInput(kScriptFolder);
    // A newline in the path. The arguments still use it, but the script is withheld with an error,
    // and the effect list keeps its six entries.
    in.newInputPath = "/media/in/two\nlines.mp4";
    const RowJob job = RowJobBuilder::build(in);
    // The row still converts from its source; only the script is refused.
    QVERIFY(job.valid);
    QCOMPARE(Arguments::inputPath(job.arguments), in.newInputPath);
    QVERIFY(job.error.contains("cannot be written"));
    QVERIFY(job.scriptText.isEmpty());
    QCOMPARE(job.effects.size(), 6);
}

void TestRowJobBuilder::storeIntoTheRow() {
    const RowJob job = RowJobBuilder::build(aviInput(kScriptFolder));
    QTreeWidgetItem item;
    RowJobBuilder::store(&item, job);
    // store puts each list in column 1 under its own role from 32 (Qt::UserRole) upward:
    // arguments, settings indexes and vcodec items at 32–34, profileDetails items at 43, effects
    // at 50.
    QCOMPARE(item.data(1, 32).toStringList(), job.arguments);
    QCOMPARE(item.data(1, 33).toStringList(), job.settingsIndexes);
    QCOMPARE(item.data(1, 34).toStringList(), (QStringList{"MPEG-4", "Xvid"}));
    QCOMPARE(item.data(1, 43).toStringList(), job.optionItems.at(FileRow::ProfileDetailsItems));
    QCOMPARE(item.data(1, 50).toStringList(), job.effects);

    // A rebuild does not touch the effect list an edit has stored.
    const EffectList edited{"5.5", "-51", "0.5", kSource, "/t/avsifile0.avs", "/t/avsifile0.png"};
    FileRow::setEffects(&item, edited);
    RowJob rebuilt = job;
    rebuilt.seedsEffects = false;
    rebuilt.effects = edited;
    RowJobBuilder::store(&item, rebuilt);
    QCOMPARE(FileRow::effects(&item), edited);
}

// QTEST_APPLESS_MAIN makes no QApplication; the QTreeWidgetItem here is used without a widget.
QTEST_APPLESS_MAIN(TestRowJobBuilder)
#include "tst_rowjobbuilder.moc"
