/*
 * Tests the main window's profile and option slots on rows that the fixture's add flow creates.
 * Each test makes a row current, then calls a slot directly or emits a combo box's own signal. It
 * then checks the row's argument list, settings indexes, option item lists, media info and size
 * column, and the window's labels. The fixture opens a fresh window in init() and closes it in
 * cleanup(), so no rows or box contents carry over between tests. Option slots edit only the
 * current row: they replace values in place and insert missing pairs at fixed places. Profile and
 * category choices also refill the boxes from the profile file on show.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

#include "filelist/filerow.h"
#include "mainwindow/mainwindow.h"
#include "platform/platform.h"
#include "profiles/argumentlist.h"
#include "profiles/codectables.h"
#include "profiles/profilecatalogue.h"
#include "profiles/profileloader.h"
#include "profileslotsfixture.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

using namespace ProfileSlotsTest;
using namespace WindowTestSupport;

// The main window's profile and option slots, driven on rows made the way the
// add flow makes them: the profile on show, each option box's edit of the
// current row, and what a profile or category choice does to it. The output
// folder, the media information and the jobs run are tst_outputslots'.
namespace {

// True when a box shows exactly a profile's fill: the same item texts in the same order and the
// same current index.
bool showsFill(const QComboBox *box, const ComboFill &fill)
{
    return comboItems(box) == fill.items && box->currentIndex() == fill.current;
}

QString readText(const QString &path)
{
    // Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, so a
    // missing script fails the contains checks instead of aborting the test.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class tst_ProfileSlots : public QObject, protected ProfileSlotsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithGeneralVideoAvi();
    void devicePictureFromInstallation();
    void newRowGetsWholeJob();
    void videoSlotsEditInPlace_data();
    void videoSlotsEditInPlace();
    void audioSlotsEditInPlace_data();
    void audioSlotsEditInPlace();
    void missingPairsGoAfterOverwrite();
    void autoTextsAndSizeEstimate();
    void noCurrentRowChangesNothing();
    void widgetSignalsReachSlots();
    void profileChoiceRebuildsCurrentRow();
    void profileChoiceKeepsOutputsApart();
    void generalAudioDropsVideo();
    void categoryWithoutRowsProfileShowsItsFirst();
    void categoryWithoutRowSetsProfileOnShow();
    void xvidAspectTouchesOnlyBuiltRow();

private:
    void trimAndCrop(int index);
};

void tst_ProfileSlots::initTestCase()
{
    findInstallation();
}

void tst_ProfileSlots::init()
{
    openWindow();
}

void tst_ProfileSlots::cleanup()
{
    closeWindow();
}

// What the editor answer leaves in a row: the trim pairs in front of "-i" and
// a crop pair in front of "-y".
void tst_ProfileSlots::trimAndCrop(int index)
{
    ArgumentList list = FileRow::arguments(row(index));
    // Prepending puts the trim pairs before "-i": -ss 12 -t 30 -i <source> ...
    list = QStringList{"-ss", "12", "-t", "30"} + list;
    // Each insert at indexOf("-y") lands just before -y. The second insert therefore falls between
    // the first and -y, giving -cropleft 8 -y.
    list.insert(list.indexOf("-y"), "-cropleft");
    list.insert(list.indexOf("-y"), "8");
    FileRow::setArguments(row(index), list);
}

void tst_ProfileSlots::startsWithGeneralVideoAvi()
{
    // A fresh window shows the first category's descriptions, with General Video and the AVI
    // profile selected.
    QCOMPARE(comboItems(ui()->ProfileDevice), ProfileCatalogue::deviceCategoryList());
    QCOMPARE(ui()->ProfileDevice->currentText(), QStringLiteral("General Video"));
    QCOMPARE(comboItems(ui()->ProfileDetails), ProfileCatalogue::descriptions(0));
    QCOMPARE(ui()->ProfileDetails->currentText(),
             QStringLiteral("AVI - Audio-Video Interleaved(*.avi)"));
    // options() holds the label and file of the profile on show; before any choice,
    // currentProfileFile equals profileFile.
    QCOMPARE(window->options().formatLabel, QStringLiteral("AVI"));
    QCOMPARE(window->options().profileFile, QStringLiteral("avi.format.xml"));
    QCOMPARE(window->options().currentProfileFile, window->options().profileFile);

    // The expected box contents come from loading the same profile file from the stage folder.
    const ProfileSelection avi = ProfileLoader::load(stage, QStringLiteral("avi.format.xml"));
    QVERIFY(avi.loaded);
    QVERIFY(showsFill(ui()->Vcodec, avi.vcodec));
    QVERIFY(showsFill(ui()->VSize, avi.vsize));
    QVERIFY(showsFill(ui()->VBitrate, avi.vbitrate));
    QVERIFY(showsFill(ui()->VframeRate, avi.vframeRate));
    QVERIFY(showsFill(ui()->Acodec, avi.acodec));
    QVERIFY(showsFill(ui()->ASamplerate, avi.asamplerate));
    QVERIFY(showsFill(ui()->ABitrate, avi.abitrate));
    QVERIFY(showsFill(ui()->AChannels, avi.achannels));
    // The aspect box is checked apart from the profile fill: three fixed entries with "default"
    // selected.
    QCOMPARE(comboItems(ui()->Vaspect), (QStringList{"default", "4:3", "16:9"}));
    QCOMPARE(ui()->Vaspect->currentIndex(), 0);
    // isEnabledTo the parent tests the box's own enabled state, whether or not the window is
    // visible.
    QVERIFY(ui()->Vcodec->isEnabledTo(ui()->Vcodec->parentWidget()));
}

void tst_ProfileSlots::devicePictureFromInstallation()
{
    // The working folder is not the installation: the pictures still load.
    QDir::setCurrent(work->path());
    // Compares the label's picture with the image file under the stage folder, converted first to
    // the file's pixel format. A file that fails to load counts as a mismatch, rather than
    // matching an empty picture.
    const auto shows = [this](const QString &picture) {
        const QImage expected(stage + QLatin1Char('/') + picture);
        const QImage shown = ui()->label_pic->pixmap().toImage();
        return !expected.isNull() && shown.convertToFormat(expected.format()) == expected;
    };
    window->updateDevicePicture(7);
    QVERIFY(shows(QStringLiteral("images/xbox.png")));
    // An index with no picture of its own gets the default picture.
    window->updateDevicePicture(15);
    QVERIFY(shows(QStringLiteral("images/default.png")));

    // The iPod picture follows the profile on show.
    ui()->ProfileDevice->setCurrentIndex(4);
    // The category slot refills the details and then shows the picture of the profile now on show.
    window->on_ProfileDevice_activated(QStringLiteral("iPod"));
    QVERIFY(shows(QStringLiteral("images/Apple_IPod_classic.png")));
    ui()->ProfileDetails->setCurrentIndex(11);
    // A different profile in the same category shows another picture once the picture is asked for
    // again.
    window->updateDevicePicture(4);
    QVERIFY(shows(QStringLiteral("images/Apple_IPod_touch.png")));
}

void tst_ProfileSlots::newRowGetsWholeJob()
{
    const QString source = work->path() + QStringLiteral("/src/clip.mts");
    // The output takes the source's base name, the profile's extension and the out folder, as the
    // expected list below shows.
    const int index = addRow(source);
    QTreeWidgetItem *item = row(index);

    const QString output = work->path() + QStringLiteral("/out/clip.avi");
    // The whole job: input, overwrite flag, then one option pair per box, and the output path
    // last.
    QCOMPARE(FileRow::arguments(item),
             (QStringList{"-i", source, "-y", "-s", "320x240", "-b", "1200K", "-vcodec", "mpeg4",
                          "-acodec", "libmp3lame", "-ar", "44100", "-ab", "128K", "-ac", "2",
                          output}));

    // Category and profile come first (0, 0), then each box's current index, with a fixed 0
    // between the frame rate and the audio codec.
    const QStringList expectedIndexes{"0",
                                      "0",
                                      QString::number(ui()->Vcodec->currentIndex()),
                                      QString::number(ui()->VSize->currentIndex()),
                                      QString::number(ui()->VBitrate->currentIndex()),
                                      QString::number(ui()->VframeRate->currentIndex()),
                                      "0",
                                      QString::number(ui()->Acodec->currentIndex()),
                                      QString::number(ui()->ASamplerate->currentIndex()),
                                      QString::number(ui()->ABitrate->currentIndex()),
                                      QString::number(ui()->AChannels->currentIndex())};
    QCOMPARE(FileRow::settingsIndexes(item), expectedIndexes);
    QCOMPARE(FileRow::optionItems(item, FileRow::VSizeItems), comboItems(ui()->VSize));
    QCOMPARE(FileRow::optionItems(item, FileRow::VaspectItems), comboItems(ui()->Vaspect));
    QCOMPARE(FileRow::optionItems(item, FileRow::ProfileDetailsItems),
             comboItems(ui()->ProfileDetails));

    const EffectList effects = FileRow::effects(item);
    // Six effect entries; the last two are the script and picture paths in the temp folder,
    // numbered from 0 for the first row made.
    QCOMPARE(effects.size(), 6);
    QCOMPARE(effects.mid(0, 4), (QStringList{"1", "0", "1", source}));
    QCOMPARE(effects.at(4), Platform::tempDir() + QStringLiteral("/avsifile0.avs"));
    QCOMPARE(effects.at(5), Platform::tempDir() + QStringLiteral("/avsifile0.png"));
    // The script is written when the row is added, and carries the source, the channel count on
    // show and a trim.
    const QString script = readText(effects.at(4));
    QVERIFY(script.contains(QStringLiteral("FFmpegSource2(\"%1\"").arg(source)));
    QVERIFY(script.contains(QStringLiteral("OutputChannels = 2\n")));
    QVERIFY(script.contains(QStringLiteral("clip = clip.Trim(0, 42)\n")));

    // A rebuild keeps the row's source and output, whatever file was added last.
    window->options().outputName = QStringLiteral("stale.avi");
    // Setting a wrong outputName first shows that the rebuild takes the output from the row
    // itself; it also leaves the row's effects as they were.
    window->buildItemArguments(index);
    QCOMPARE(FileRow::arguments(item).last(), output);
    QCOMPARE(FileRow::effects(item), effects);
    window->buildItemArguments(99); // no such row: nothing happens

    // The next row takes the next script number; its script follows the
    // channel count on show.
    choose(ui()->AChannels, QStringLiteral("Mono"));
    // Mono is chosen before this add, so the new row's -ac value and its script both say one
    // channel.
    const int second = addRow(work->path() + QStringLiteral("/src/other.mts"));
    QCOMPARE(FileRow::effects(row(second)).at(4),
             Platform::tempDir() + QStringLiteral("/avsifile1.avs"));
    QVERIFY(readText(FileRow::effects(row(second)).at(4))
                .contains(QStringLiteral("OutputChannels = 1\n")));
    QCOMPARE(Arguments::value(FileRow::arguments(row(second)), "-ac"), QStringLiteral("1"));
}

void tst_ProfileSlots::videoSlotsEditInPlace_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("plain row") << false;
    QTest::newRow("trimmed and cropped row") << true;
}

void tst_ProfileSlots::videoSlotsEditInPlace()
{
    QFETCH(bool, edited);
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    // The trimmed case shows that the slots find their pairs by word, not by position, since the
    // prepended trim shifts every index by four.
    if (edited)
        trimAndCrop(index);
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);
    const ArgumentList before = FileRow::arguments(item);
    // Positions come from the row before the edits, and the expected list changes only the values
    // after those words.
    const int sizeAt = before.indexOf("-s");
    const int bitrateAt = before.indexOf("-b");

    choose(ui()->VSize, QStringLiteral("640x480"));
    window->on_VSize_activated(ui()->VSize->currentIndex());
    choose(ui()->VBitrate, QStringLiteral("768K"));
    // The bitrate slot reads the box, not its text argument; passing "ignored" shows that.
    window->on_VBitrate_activated(QStringLiteral("ignored"));

    ArgumentList expected = before;
    expected[sizeAt + 1] = "640x480";
    expected[bitrateAt + 1] = "768K";
    QCOMPARE(FileRow::arguments(item), expected);

    const SettingsIndexList indexes = FileRow::settingsIndexes(item);
    QCOMPARE(indexes.at(FileRow::VSizeIndex), QString::number(ui()->VSize->currentIndex()));
    QCOMPARE(indexes.at(FileRow::VBitrateIndex), QString::number(ui()->VBitrate->currentIndex()));
    const MediaInfo info = FileRow::mediaInfo(item);
    QCOMPARE(info.at(FileRow::OutputSize), QStringLiteral("640x480"));
    QCOMPARE(info.at(FileRow::OutputVideoBitrate), QStringLiteral("768"));
    // 2 s × (768 + 128) kb/s ÷ 8192
    QCOMPARE(info.at(FileRow::EstimatedMB), QStringLiteral("0.219"));
    // The size column shows one decimal: 0.219 MB becomes 0.2MB.
    QCOMPARE(item->text(FileRow::SizeColumn), QStringLiteral("0.2MB"));
    QCOMPARE(ui()->lab_VideoSize->text(), QStringLiteral("640x480"));
    QCOMPARE(ui()->lab_VodecBitrate->text(), QStringLiteral("768kbps"));

    // The codec: a whole H.264 group in, then out again for another codec.
    choose(ui()->Vcodec, QStringLiteral("H.264/MPEG-4 AVC"));
    // H.264 brings a group of extra pairs after the codec name, ending before -acodec, so the
    // audio pairs stay as they were.
    window->on_Vcodec_activated(ui()->Vcodec->currentIndex());
    ArgumentList list = FileRow::arguments(item);
    const int codecAt = list.indexOf("-vcodec");
    QCOMPARE(list.mid(codecAt, 7),
             (QStringList{"-vcodec", "libx264", "-fpre", "x264/libx264-veryfast.ffpreset",
                          "-threads", "0", "-acodec"}));
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputVideoCodec),
             QStringLiteral("H.264/MPEG-4 AVC"));
    QCOMPARE(ui()->lab_VideoCodec->text(), QStringLiteral("H.264/MPEG-4 AVC"));
    choose(ui()->Vcodec, QStringLiteral("Microsoft MPEG-4 v2"));
    window->on_Vcodec_activated(ui()->Vcodec->currentIndex());
    // Switching to another codec removes the whole H.264 group: the list equals the earlier
    // expectation with only the codec name swapped.
    QCOMPARE(FileRow::arguments(item), expected.replaceInStrings(QStringLiteral("mpeg4"),
                                                                 QStringLiteral("msmpeg4v2")));

    // The edits leave the trim pairs before -i and the crop pair before -y where trimAndCrop put
    // them.
    if (edited) {
        list = FileRow::arguments(item);
        QCOMPARE(list.mid(0, 5), (QStringList{"-ss", "12", "-t", "30", "-i"}));
        QCOMPARE(list.mid(list.indexOf("-y") - 2, 3), (QStringList{"-cropleft", "8", "-y"}));
    }
}

void tst_ProfileSlots::audioSlotsEditInPlace_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("plain row") << false;
    QTest::newRow("trimmed and cropped row") << true;
}

void tst_ProfileSlots::audioSlotsEditInPlace()
{
    QFETCH(bool, edited);
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    if (edited)
        trimAndCrop(index);
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);
    // The expected list starts as the row's own list, and each step changes only the value after
    // one word.
    ArgumentList expected = FileRow::arguments(item);

    choose(ui()->Acodec, QStringLiteral("ac3"));
    window->on_Acodec_activated(ui()->Acodec->currentIndex());
    expected[expected.indexOf("-acodec") + 1] = "ac3";
    choose(ui()->ASamplerate, QStringLiteral("48000"));
    window->on_ASamplerate_activated(ui()->ASamplerate->currentIndex());
    expected[expected.indexOf("-ar") + 1] = "48000";
    choose(ui()->ABitrate, QStringLiteral("64K"));
    window->on_ABitrate_activated(ui()->ABitrate->currentIndex());
    expected[expected.indexOf("-ab") + 1] = "64K";
    choose(ui()->AChannels, QStringLiteral("Mono"));
    window->on_AChannels_activated(ui()->AChannels->currentIndex());
    // Mono is written as channel count 1.
    expected[expected.indexOf("-ac") + 1] = "1";
    QCOMPARE(FileRow::arguments(item), expected);

    const SettingsIndexList indexes = FileRow::settingsIndexes(item);
    QCOMPARE(indexes.at(FileRow::AcodecIndex), QString::number(ui()->Acodec->currentIndex()));
    // Mono sits at index 0 of the channel box, so its settings index is 0.
    QCOMPARE(indexes.at(FileRow::AChannelsIndex), QStringLiteral("0"));
    const MediaInfo info = FileRow::mediaInfo(item);
    QCOMPARE(info.at(FileRow::OutputAudioCodec), QStringLiteral("ac3"));
    QCOMPARE(info.at(FileRow::OutputAudioBitrate), QStringLiteral("64"));
    // 2 s × (1200 + 64) kb/s ÷ 8192
    QCOMPARE(info.at(FileRow::EstimatedMB), QStringLiteral("0.309"));
    // 2 × 1264 ÷ 8192 = 0.3086, stored as 0.309 and shown as 0.3MB.
    QCOMPARE(item->text(FileRow::SizeColumn), QStringLiteral("0.3MB"));
    QCOMPARE(ui()->lab_AudioCodec->text(), QStringLiteral("ac3"));

    // "MP3" is recorded as its encoder and shown as "mp3".
    choose(ui()->Acodec, QStringLiteral("MP3"));
    window->on_Acodec_activated(ui()->Acodec->currentIndex());
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputAudioCodec),
             QStringLiteral("libmp3lame"));
    QCOMPARE(ui()->lab_AudioCodec->text(), QStringLiteral("mp3"));
    // The slot leaves focus on the file list; the check is skipped when the window is not active,
    // since focus cannot hold then.
    QVERIFY(ui()->treeWidget->hasFocus() || !window->isActiveWindow());
}

// Pairs that a row lacks go to their fixed places, never between another
// pair's word and value.
void tst_ProfileSlots::missingPairsGoAfterOverwrite()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    trimAndCrop(index);
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);
    ArgumentList list = FileRow::arguments(item);
    // Strips every pair that the slots below must add back, keeping trim and crop.
    for (const char *word : {"-s", "-b", "-ar", "-ab", "-ac"})
        Arguments::removeOption(list, word);
    FileRow::setArguments(item, list);
    const ArgumentList bare = list;
    // The position of -y in the stripped list; each pair that is added back is expected right
    // after it.
    const int y = bare.indexOf("-y");

    choose(ui()->VSize, QStringLiteral("352x288"));
    window->on_VSize_activated(ui()->VSize->currentIndex());
    // A missing pair goes straight after -y, so each later insert pushes the earlier ones back,
    // and mid(y, 3) always shows the newest pair.
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-s", "352x288"}));
    choose(ui()->VframeRate, QStringLiteral("25fps"));
    window->on_VframeRate_activated(ui()->VframeRate->currentIndex());
    // 25fps is written as 25.
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-r", "25"}));
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputFrameRate), QStringLiteral("25"));
    QCOMPARE(ui()->lab_FrameRate->text(), QStringLiteral("25fps"));
    ui()->Vaspect->setCurrentIndex(2);
    // The aspect slot reads the box at index 2, 16:9, not the "4:3" text it is passed.
    window->on_Vaspect_activated(QStringLiteral("4:3"));
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-aspect", "16:9"}));
    QCOMPARE(FileRow::settingsIndexes(item).at(FileRow::VaspectIndex), QStringLiteral("2"));
    choose(ui()->VBitrate, QStringLiteral("512K"));
    window->on_VBitrate_activated(QString());
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-b", "512K"}));

    choose(ui()->ASamplerate, QStringLiteral("22050"));
    window->on_ASamplerate_activated(ui()->ASamplerate->currentIndex());
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-ar", "22050"}));
    choose(ui()->AChannels, QStringLiteral("Stereo"));
    window->on_AChannels_activated(ui()->AChannels->currentIndex());
    QCOMPARE(FileRow::arguments(item).mid(y, 3), (QStringList{"-y", "-ac", "2"}));
    choose(ui()->ABitrate, QStringLiteral("96K"));
    window->on_ABitrate_activated(ui()->ABitrate->currentIndex());
    list = FileRow::arguments(item);
    QCOMPARE(list.mid(list.indexOf("-acodec"), 4),
             (QStringList{"-acodec", "libmp3lame", "-ab", "96K"}));

    // bare.at(5) is the source path after -ss 12 -t 30 -i. The crop pair stays right after it, and
    // the output path stays last.
    QCOMPARE(list.mid(0, 6), (QStringList{"-ss", "12", "-t", "30", "-i", bare.at(5)}));
    QCOMPARE(list.mid(6, 2), (QStringList{"-cropleft", "8"}));
    QCOMPARE(list.last(), bare.last());
}

// "Auto" keeps the source's value: it never reaches the list as a value, and
// the output entries and the estimate take the source's.
void tst_ProfileSlots::autoTextsAndSizeEstimate()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);

    choose(ui()->VBitrate, QStringLiteral("Auto"));
    // Auto removes the -b pair altogether; the media info then takes the source's bitrate of 283.
    window->on_VBitrate_activated(QStringLiteral("Auto"));
    QCOMPARE(Arguments::find(FileRow::arguments(item), "-b"), -1);
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputVideoBitrate), QStringLiteral("283"));
    // 2 s × (283 + 128) kb/s ÷ 8192
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::EstimatedMB), QStringLiteral("0.100"));
    QCOMPARE(item->text(FileRow::SizeColumn), QStringLiteral("0.1MB"));
    QCOMPARE(ui()->lab_VodecBitrate->text(), QStringLiteral("283kbps"));

    choose(ui()->VframeRate, QStringLiteral("Auto"));
    window->on_VframeRate_activated(ui()->VframeRate->currentIndex());
    // Auto frame rate and Auto size write the source's values, 25 and 320x240, instead of dropping
    // the pair.
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-r"), QStringLiteral("25"));
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputFrameRate), QStringLiteral("25"));

    choose(ui()->VSize, QStringLiteral("Auto"));
    window->on_VSize_activated(ui()->VSize->currentIndex());
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-s"), QStringLiteral("320x240"));
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputSize), QStringLiteral("320x240"));

    ui()->Vaspect->setCurrentIndex(1);
    // Setting 4:3 and then default: default removes the -aspect pair that the first step added.
    window->on_Vaspect_activated(QString());
    ui()->Vaspect->setCurrentIndex(0);
    window->on_Vaspect_activated(QString());
    QCOMPARE(Arguments::find(FileRow::arguments(item), "-aspect"), -1);

    // A long source: the estimate goes over to GB.
    MediaInfo info = FileRow::mediaInfo(item);
    // A long duration pushes the estimate well past a gigabyte.
    info[FileRow::DurationSeconds] = QStringLiteral("8000");
    FileRow::setMediaInfo(item, info);
    choose(ui()->VBitrate, QStringLiteral("1000K"));
    window->on_VBitrate_activated(QString());
    // 8000 s × (1000 + 128) kb/s ÷ 8192 = 1101.5625 MB
    QCOMPARE(item->text(FileRow::SizeColumn), QStringLiteral("1GB"));
    // Kept to three decimals: 1101.5625 becomes 1101.563.
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::EstimatedMB), QStringLiteral("1101.563"));

    // No placeholder text from any box may reach the argument list as a value.
    for (const QString &value : FileRow::arguments(item))
        QVERIFY2(value != QLatin1String("Auto") && value != QLatin1String("default"),
                 qPrintable(FileRow::arguments(item).join(' ')));
}

void tst_ProfileSlots::noCurrentRowChangesNothing()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    QTreeWidgetItem *item = row(index);
    // Clearing the current item leaves every slot below without a row to edit.
    ui()->treeWidget->setCurrentItem(nullptr);
    QCOMPARE(ui()->treeWidget->currentIndex().row(), -1);
    const ArgumentList arguments = FileRow::arguments(item);
    const SettingsIndexList indexes = FileRow::settingsIndexes(item);
    const MediaInfo info = FileRow::mediaInfo(item);
    const QString sizeText = item->text(FileRow::SizeColumn);
    // A marker text shows that the label is not refreshed either.
    ui()->lab_VideoSize->setText(QStringLiteral("untouched"));

    ui()->VSize->setCurrentIndex(3);
    window->on_VSize_activated(3);
    ui()->VBitrate->setCurrentIndex(3);
    window->on_VBitrate_activated(QString());
    ui()->VframeRate->setCurrentIndex(3);
    window->on_VframeRate_activated(3);
    ui()->Vaspect->setCurrentIndex(2);
    window->on_Vaspect_activated(QString());
    ui()->Vcodec->setCurrentIndex(1);
    window->on_Vcodec_activated(1);
    ui()->Acodec->setCurrentIndex(1);
    window->on_Acodec_activated(1);
    ui()->ASamplerate->setCurrentIndex(0);
    window->on_ASamplerate_activated(0);
    ui()->ABitrate->setCurrentIndex(0);
    window->on_ABitrate_activated(0);
    ui()->AChannels->setCurrentIndex(0);
    window->on_AChannels_activated(0);
    // The output folder applies to every row, current or not.
    window->applyOutputFolder(work->path() + QStringLiteral("/src"));
    QVERIFY(namesAnswered());
    // The profile choice reloads the boxes, but no row.
    ui()->ProfileDetails->setCurrentIndex(2);
    window->on_ProfileDetails_activated(2);
    QCOMPARE(window->options().formatLabel, QStringLiteral("MP4"));

    // Only the output folder reaches the row: it is every row's.
    ArgumentList moved = arguments;
    // Only the folder of the output path changes, to src; the name and extension stay clip.avi.
    moved.last() = work->path() + QStringLiteral("/src/clip.avi");
    QCOMPARE(FileRow::arguments(item), moved);
    QCOMPARE(FileRow::settingsIndexes(item), indexes);
    QCOMPARE(FileRow::mediaInfo(item), info);
    QCOMPARE(item->text(FileRow::SizeColumn), sizeText);
    QCOMPARE(ui()->lab_VideoSize->text(), QStringLiteral("untouched"));
    // With no current row, the window reports 17 empty media entries.
    QCOMPARE(window->currentMediaInfo(), QStringList(17, QString()));
}

// The combo boxes' own signals, as a user's pick emits them.
void tst_ProfileSlots::widgetSignalsReachSlots()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);

    choose(ui()->VSize, QStringLiteral("720x576"));
    // Emitting the signal itself tests the connection as well as the slot. VSize and AChannels use
    // the index signal; VBitrate and Vaspect use the text signal.
    emit ui()->VSize->activated(ui()->VSize->currentIndex());
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-s"), QStringLiteral("720x576"));
    choose(ui()->VBitrate, QStringLiteral("2000K"));
    emit ui()->VBitrate->textActivated(ui()->VBitrate->currentText());
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-b"), QStringLiteral("2000K"));
    ui()->Vaspect->setCurrentIndex(1);
    emit ui()->Vaspect->textActivated(ui()->Vaspect->currentText());
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-aspect"), QStringLiteral("4:3"));
    choose(ui()->AChannels, QStringLiteral("Mono"));
    emit ui()->AChannels->activated(ui()->AChannels->currentIndex());
    QCOMPARE(Arguments::value(FileRow::arguments(item), "-ac"), QStringLiteral("1"));

    ui()->ProfileDetails->setCurrentIndex(9);
    emit ui()->ProfileDetails->activated(9);
    // The profile chosen through the signal rebuilds the row's output with the .mkv extension.
    QVERIFY(FileRow::arguments(item).last().endsWith(QLatin1String("/clip.mkv")));
    ui()->ProfileDevice->setCurrentIndex(1);
    // A category change through its text signal rebuilds the row as audio-only, with -vn.
    emit ui()->ProfileDevice->textActivated(QStringLiteral("General Audio"));
    QVERIFY(FileRow::arguments(item).contains("-vn"));
}

void tst_ProfileSlots::profileChoiceRebuildsCurrentRow()
{
    // A dot inside the base name checks that only the last extension is replaced.
    const QString source = work->path() + QStringLiteral("/src/clip.part1.mp4");
    const int index = addRow(source);
    trimAndCrop(index);
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);
    const EffectList effects = FileRow::effects(item);
    const QString script = readText(effects.at(FileRow::ScriptPathEntry));
    // The script exists before the profile change, so the later compare shows it was left alone.
    QVERIFY(!script.isEmpty());

    // "MP4 - MPEG-4 Video(*.mp4)"
    ui()->ProfileDetails->setCurrentIndex(2);
    window->on_ProfileDetails_activated(2);
    const ProfileSelection mp4 = ProfileLoader::load(stage, QStringLiteral("mp4.format.xml"));
    QVERIFY(showsFill(ui()->Vcodec, mp4.vcodec));
    QVERIFY(showsFill(ui()->ABitrate, mp4.abitrate));
    // A profile choice keeps the category's description list.
    QCOMPARE(comboItems(ui()->ProfileDetails), ProfileCatalogue::descriptions(0));

    const ArgumentList list = FileRow::arguments(item);
    // The output becomes clip.part1.mp4 in the out folder, and the column and outputName follow
    // it.
    QCOMPARE(list.last(), work->path() + QStringLiteral("/out/clip.part1.mp4"));
    QCOMPARE(item->text(FileRow::OutputFileColumn), QStringLiteral("clip.part1.mp4"));
    QCOMPARE(window->options().outputName, QStringLiteral("clip.part1.mp4"));
    QCOMPARE(list.mid(0, 6), (QStringList{"-ss", "12", "-t", "30", "-i", source}));
    QCOMPARE(list.mid(list.indexOf("-y") - 2, 3), (QStringList{"-cropleft", "8", "-y"}));
    // The audio codec value is the encoder name for the box's text.
    QCOMPARE(Arguments::value(list, "-acodec"),
             CodecTables::audioEncoderName(ui()->Acodec->currentText()));
    QCOMPARE(FileRow::settingsIndexes(item).at(FileRow::ProfileIndex), QStringLiteral("2"));
    QCOMPARE(FileRow::optionItems(item, FileRow::VcodecItems), comboItems(ui()->Vcodec));
    // An edited row keeps its effects and its script.
    QCOMPARE(FileRow::effects(item), effects);
    QCOMPARE(readText(effects.at(FileRow::ScriptPathEntry)), script);

    const MediaInfo info = FileRow::mediaInfo(item);
    QCOMPARE(info.at(FileRow::OutputFormat), QStringLiteral("MP4"));
    QCOMPARE(info.at(FileRow::OutputVideoCodec), ui()->Vcodec->currentText());
    QCOMPARE(info.at(FileRow::OutputAudioCodec), ui()->Acodec->currentText());
    QCOMPARE(ui()->lab_OutputFormat->text(), QStringLiteral("MP4"));

    // Choosing it again gives the same row.
    window->on_ProfileDetails_activated(2);
    QCOMPARE(FileRow::arguments(item), list);
    QCOMPARE(FileRow::mediaInfo(item), info);

    // The label, not the description, decides the extension.
    chooseProfile(7, 6);
    QCOMPARE(window->options().formatLabel, QStringLiteral("TS"));
    QVERIFY(FileRow::arguments(item).last().endsWith(QLatin1String("/clip.part1.ts")));
    // Both the category and the profile index chosen are stored in the row.
    QCOMPARE(FileRow::settingsIndexes(item).mid(0, 2), (QStringList{"7", "6"}));
}

// Output names stay apart from each other and from the sources, also when a
// profile change makes two of them alike, and a row keeps its own folder.
void tst_ProfileSlots::profileChoiceKeepsOutputsApart()
{
    QDir(work->path()).mkpath(QStringLiteral("src/a"));
    QDir(work->path()).mkpath(QStringLiteral("src/b"));
    const int first = addRow(work->path() + QStringLiteral("/src/a/clip.avi"));
    ui()->treeWidget->setCurrentItem(nullptr);
    chooseProfile(0, 2); // no current row: only the boxes change
    const int second = addRow(work->path() + QStringLiteral("/src/b/clip.avi"));
    // The second row already has clip.mp4 in out, so the first row must take another name when it
    // is rebuilt as MP4 below.
    QCOMPARE(FileRow::arguments(row(second)).last(), work->path() + "/out/clip.mp4");

    makeCurrent(first);
    window->on_ProfileDetails_activated(2);
    QVERIFY(namesAnswered());
    // clip.mp4 is taken, so the first row becomes clip1.mp4.
    QCOMPARE(FileRow::arguments(row(first)).last(), work->path() + "/out/clip1.mp4");
    QCOMPARE(row(first)->text(FileRow::OutputFileColumn), QStringLiteral("clip1.mp4"));

    // The source's own folder: back to AVI would name the source itself.
    window->applyOutputFolder(work->path() + QStringLiteral("/src/a"));
    QVERIFY(namesAnswered());
    // The row keeps its clip1 name when its folder changes.
    QCOMPARE(FileRow::arguments(row(first)).last(), work->path() + "/src/a/clip1.mp4");
    ArgumentList list = FileRow::arguments(row(first));
    // Renaming the output by hand to clip.mp4 means a rebuild as AVI would otherwise land on
    // clip.avi, the source itself.
    list.last() = work->path() + QStringLiteral("/src/a/clip.mp4");
    FileRow::setArguments(row(first), list);
    window->on_ProfileDetails_activated(0);
    QVERIFY(namesAnswered());
    // It is named clip1.avi instead, so the job cannot write over its own source.
    QCOMPARE(FileRow::arguments(row(first)).last(), work->path() + "/src/a/clip1.avi");
    QCOMPARE(row(first)->text(FileRow::OutputFileColumn), QStringLiteral("clip1.avi"));
}

void tst_ProfileSlots::generalAudioDropsVideo()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);

    ui()->ProfileDevice->setCurrentIndex(1);
    window->on_ProfileDevice_activated(QStringLiteral("General Audio"));
    QCOMPARE(comboItems(ui()->ProfileDetails), ProfileCatalogue::descriptions(1));
    // The row's profile index 0 in the new category: AAC.
    QCOMPARE(window->options().formatLabel, QStringLiteral("AAC"));
    const ArgumentList list = FileRow::arguments(item);
    // An audio profile drops every video pair and adds -vn.
    QVERIFY2(list.contains("-vn") && !list.contains("-vcodec") && !list.contains("-s"),
             qPrintable(list.join(' ')));
    QVERIFY(list.last().endsWith(QLatin1String("/clip.aac")));
    QCOMPARE(FileRow::settingsIndexes(item).mid(0, 2), (QStringList{"1", "0"}));
    // Each video box is disabled on its own, not only through a disabled parent.
    for (QWidget *video : QList<QWidget *>{ui()->Vaspect, ui()->VBitrate, ui()->Vcodec,
                                           ui()->VframeRate, ui()->VSize})
        QVERIFY2(!video->isEnabledTo(video->parentWidget()), qPrintable(video->objectName()));
    // The aspect box is emptied, not just disabled.
    QCOMPARE(ui()->Vaspect->count(), 0);
    QCOMPARE(ui()->lab_OutputFormat->text(), QStringLiteral("AAC"));
    QVERIFY(!ui()->lab_AudioCodec->text().isEmpty());
    // The video labels are cleared, while the audio codec label keeps its text.
    for (QLabel *video : {ui()->lab_FrameRate, ui()->lab_VideoCodec, ui()->lab_VideoSize,
                          ui()->lab_VodecBitrate})
        QCOMPARE(video->text(), QString());
    QCOMPARE(FileRow::mediaInfo(item).at(FileRow::OutputFormat), QStringLiteral("AAC"));

    // Back to video: the boxes come back and so does the codec.
    ui()->ProfileDevice->setCurrentIndex(0);
    window->on_ProfileDevice_activated(QStringLiteral("General Video"));
    // Back to video: the boxes are enabled again, the aspect box gets its three entries, and
    // -vcodec returns with the .avi extension.
    QVERIFY(ui()->Vcodec->isEnabledTo(ui()->Vcodec->parentWidget()));
    QCOMPARE(ui()->Vaspect->count(), 3);
    QVERIFY(FileRow::arguments(item).contains("-vcodec"));
    QVERIFY(FileRow::arguments(item).last().endsWith(QLatin1String("/clip.avi")));
}

// A row's profile index that names no profile of the new category: the row
// takes the profile on show, so that its job matches what the boxes say.
void tst_ProfileSlots::categoryWithoutRowsProfileShowsItsFirst()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    makeCurrent(index);
    QTreeWidgetItem *item = row(index);
    // The row is moved to an index pair whose profile index the next category lacks.
    chooseProfile(11, 20);
    QCOMPARE(FileRow::settingsIndexes(item).mid(0, 2), (QStringList{"11", "20"}));

    ui()->ProfileDevice->setCurrentIndex(10);
    window->on_ProfileDevice_activated(QStringLiteral("Wii"));
    // The expected profile is entry 0 of category 10, looked up in the catalogue rather than
    // written out.
    const std::optional<ProfileEntry> wii = ProfileCatalogue::entry(10, 0);
    QVERIFY(wii.has_value());
    QCOMPARE(ui()->ProfileDetails->currentIndex(), 0);
    QCOMPARE(window->options().profileFile, wii->fileName);
    QCOMPARE(FileRow::settingsIndexes(item).mid(0, 2), (QStringList{"10", "0"}));
    // The output extension comes from the entry's format label.
    QVERIFY(FileRow::arguments(item).last().endsWith(
        QLatin1Char('.') + ProfileCatalogue::extension(wii->formatLabel)));

    // A name that is no category changes neither list nor profile.
    const QStringList details = comboItems(ui()->ProfileDetails);
    // Names must match exactly: lower-case "wii" matches no category.
    window->on_ProfileDevice_activated(QStringLiteral("wii"));
    QCOMPARE(comboItems(ui()->ProfileDetails), details);
    QCOMPARE(window->options().profileFile, wii->fileName);
}

// With no row to carry it, a category choice makes the profile on show the
// one that files added next get.
void tst_ProfileSlots::categoryWithoutRowSetsProfileOnShow()
{
    ui()->ProfileDevice->setCurrentIndex(1);
    window->on_ProfileDevice_activated(QStringLiteral("General Audio"));
    QCOMPARE(ui()->ProfileDetails->currentIndex(), 0);
    QCOMPARE(window->options().formatLabel, QStringLiteral("AAC"));
    QVERIFY(showsFill(ui()->Acodec,
                      ProfileLoader::load(stage, QStringLiteral("aac.format.xml")).acodec));
    // The audio category disables the video codec box before any row exists.
    QVERIFY(!ui()->Vcodec->isEnabledTo(ui()->Vcodec->parentWidget()));

    // The row added afterwards takes the audio profile: -vn, .aac, and indexes 1 and 0.
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    const ArgumentList list = FileRow::arguments(row(index));
    QVERIFY(list.contains("-vn"));
    QVERIFY(list.last().endsWith(QLatin1String("/clip.aac")));
    QCOMPARE(FileRow::settingsIndexes(row(index)).mid(0, 2), (QStringList{"1", "0"}));
}

// Xvid resets the aspect of the row whose job is made (its job then keeps the
// source's shape); no other row is touched.
void tst_ProfileSlots::xvidAspectTouchesOnlyBuiltRow()
{
    const int shown = addRow(work->path() + QStringLiteral("/src/shown.mp4"));
    makeCurrent(shown);
    // The shown row gets 16:9 first, so that a reset would be visible.
    ui()->Vaspect->setCurrentIndex(2);
    window->on_Vaspect_activated(QString());
    const ArgumentList shownList = FileRow::arguments(row(shown));
    const SettingsIndexList shownIndexes = FileRow::settingsIndexes(row(shown));
    QCOMPARE(Arguments::value(shownList, "-aspect"), QStringLiteral("16:9"));

    // The boxes show Xvid and 16:9 while another row is built.
    choose(ui()->Vcodec, QStringLiteral("Xvid"));
    // choose() alone calls no slot and changes no row; the add then builds its job with Xvid.
    const int added = addRow(work->path() + QStringLiteral("/src/added.mp4"));
    const ArgumentList addedList = FileRow::arguments(row(added));
    // Built with Xvid, the added row has no -aspect pair, even though the box shows 16:9.
    QCOMPARE(Arguments::find(addedList, "-aspect"), -1);
    const int codecAt = addedList.indexOf("-vcodec");
    QCOMPARE(addedList.mid(codecAt, 4), (QStringList{"-vcodec", "libxvid", "-threads", "8"}));
    // Its stored aspect index is the forced index from the codec table, not the box's 2.
    QCOMPARE(FileRow::settingsIndexes(row(added)).at(FileRow::VaspectIndex),
             QString::number(CodecTables::kForcedAspectIndex));
    QCOMPARE(FileRow::arguments(row(shown)), shownList);
    QCOMPARE(FileRow::settingsIndexes(row(shown)), shownIndexes);
    // The box keeps 16:9 after the add; only the new row's job changed.
    QCOMPARE(ui()->Vaspect->currentIndex(), 2);

    // Choosing Xvid for the row on show resets its aspect, and the box says so.
    window->on_Vcodec_activated(ui()->Vcodec->currentIndex());
    const ArgumentList list = FileRow::arguments(row(shown));
    QCOMPARE(Arguments::find(list, "-aspect"), -1);
    QCOMPARE(Arguments::value(list, "-vcodec"), QStringLiteral("libxvid"));
    QCOMPARE(FileRow::settingsIndexes(row(shown)).at(FileRow::VaspectIndex),
             QString::number(CodecTables::kForcedAspectIndex));
    // Now the box itself moves to the forced index.
    QCOMPARE(ui()->Vaspect->currentIndex(), CodecTables::kForcedAspectIndex);
    // The added row stays as it was built.
    QCOMPARE(FileRow::arguments(row(added)), addedList);
}

QTEST_MAIN(tst_ProfileSlots)
#include "tst_profileslots.moc"
