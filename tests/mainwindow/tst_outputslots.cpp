#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "filelist/filerow.h"
#include "filelist/probeparser.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/settingsfile.h"
#include "mainwindow/videoinfo.h"
#include "profiles/argumentlist.h"
#include "profiles/profilecatalogue.h"
#include "profileslotsfixture.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

using namespace ProfileSlotsTest;
using namespace WindowTestSupport;

// The main window's output-folder slots, the script and media information
// that its rows carry, and the jobs they leave run through the staged
// transcoder, on rows made the way the add flow makes them. The profile and
// option slots are tst_profileslots'.
namespace {

constexpr int kJobTimeoutMs = 120000;
constexpr int kProbeTimeoutMs = 30000;

Facts factsFrom(const ProbeResult &probe)
{
    Facts facts;
    facts.duration = probe.probedDuration;
    facts.seconds = probe.probedSeconds;
    facts.exact = probe.probedSecondsExact;
    facts.bitrate = probe.probedBitrate;
    facts.size = probe.probedFrameSize;
    facts.videoCodec = probe.probedVideoCodec;
    facts.frameRate = probe.probedFrameRate;
    facts.ratio = probe.probedDisplayRatio;
    facts.audioCodec = probe.probedAudioCodec;
    facts.audioBitrate = probe.probedAudioBitrate;
    return facts;
}

// The window keeps its media-information dialog as a window of its own; null
// unless there is exactly one.
videoInfo *mediaInfoDialog()
{
    QList<videoInfo *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<videoInfo *>(widget))
            found << dialog;
    }
    return found.size() == 1 ? found.first() : nullptr;
}

} // namespace

class tst_OutputSlots : public QObject, protected ProfileSlotsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void chosenOutputFolderMovesEveryRow();
    void typedOutputFolderMovesEveryRow();
    void unsafeScriptNameIsReported();
    void mediaInfoDialogShowsRow();
    void mediaInfoSizeText_data();
    void mediaInfoSizeText();
    void builtJobsRunThroughTranscoder_data();
    void builtJobsRunThroughTranscoder();
};

void tst_OutputSlots::initTestCase()
{
    findInstallation();
}

void tst_OutputSlots::init()
{
    openWindow();
}

void tst_OutputSlots::cleanup()
{
    closeWindow();
}

// Browse chooses the folder the way typing does: every row goes where the
// field says, and a folder that cannot be used is refused.
void tst_OutputSlots::chosenOutputFolderMovesEveryRow()
{
    const int first = addRow(work->path() + QStringLiteral("/src/one.mp4"));
    const int second = addRow(work->path() + QStringLiteral("/src/two.mp4"));
    makeCurrent(first);
    const QString chosen = work->path() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);

    window->applyOutputFolder(chosen);
    QVERIFY(namesAnswered());
    QCOMPARE(ui()->PathLine->text(), chosen);
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), chosen);
    QCOMPARE(FileRow::arguments(row(first)).last(), chosen + QStringLiteral("/one.avi"));
    QCOMPARE(row(first)->text(FileRow::OutputFileColumn), QStringLiteral("one.avi"));
    QCOMPARE(FileRow::arguments(row(second)).last(), chosen + QStringLiteral("/two.avi"));

    QFile blocker(work->path() + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->applyOutputFolder(blocker.fileName() + QStringLiteral("/sub"));
    QVERIFY(namesAnswered());
    QCOMPARE(ui()->PathLine->text(), chosen);
    QCOMPARE(FileRow::arguments(row(second)).last(), chosen + QStringLiteral("/two.avi"));
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), chosen);
    QMessageBox *told = window->findChild<QMessageBox *>();
    QVERIFY(told);
    QVERIFY2(told->text().contains(blocker.fileName()), qPrintable(told->text()));
    told->close();

    // The file system's root keeps a single separator.
    if (QFileInfo(QStringLiteral("/")).isWritable()) {
        window->applyOutputFolder(QStringLiteral("/"));
        QVERIFY(namesAnswered());
        QCOMPARE(FileRow::arguments(row(first)).last(), QStringLiteral("/one.avi"));
    }
}

void tst_OutputSlots::typedOutputFolderMovesEveryRow()
{
    const int first = addRow(work->path() + QStringLiteral("/src/one.mp4"));
    const int second = addRow(work->path() + QStringLiteral("/src/two.mp4"));
    makeCurrent(first);
    window->checkTimer(); // checked rows: the field takes typing
    QLineEdit *field = ui()->PathLine;
    const auto type = [this, field](const QString &text) {
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        return namesAnswered();
    };

    // A folder that is not there yet is made.
    const QString typed = work->path() + QStringLiteral("/typed/deeper");
    QVERIFY(type(typed));
    QVERIFY(QFileInfo(typed).isDir());
    QCOMPARE(field->text(), typed);
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), typed);
    QCOMPARE(FileRow::arguments(row(first)).last(), typed + QStringLiteral("/one.avi"));
    QCOMPARE(FileRow::arguments(row(second)).last(), typed + QStringLiteral("/two.avi"));

    // One that cannot be made is refused, and the field shows the folder in use.
    QFile blocker(work->path() + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(type(blocker.fileName() + QStringLiteral("/sub")));
    QCOMPARE(field->text(), typed);
    QCOMPARE(FileRow::arguments(row(second)).last(), typed + QStringLiteral("/two.avi"));
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), typed);
    QMessageBox *told = window->findChild<QMessageBox *>();
    QVERIFY(told);
    QVERIFY2(told->text().contains(blocker.fileName()), qPrintable(told->text()));
    told->close();
}

// A source name that no script can quote safely: the user is told, and the
// row still gets its job (it converts from the source).
void tst_OutputSlots::unsafeScriptNameIsReported()
{
    const QString source = work->path() + QStringLiteral("/src/bad\"\"\"name.mp4");
    const int index = addRow(source);
    QCOMPARE(Arguments::inputPath(FileRow::arguments(row(index))), source);
    QCOMPARE(FileRow::effects(row(index)).size(), 6);
    QVERIFY(!QFile::exists(FileRow::effects(row(index)).at(FileRow::ScriptPathEntry)));

    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<QMessageBox *>(widget); candidate && candidate->isVisible())
            box = candidate;
    }
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("bad\"\"\"name.mp4")), qPrintable(box->text()));
    box->close();

    // A single quote character is fine. The unwritten script's number stays
    // the first row's: no two rows share a script or a logo picture.
    const int quoted = addRow(work->path() + QStringLiteral("/src/say \"hi\".mp4"));
    QVERIFY(QFile::exists(FileRow::effects(row(quoted)).at(FileRow::ScriptPathEntry)));
    QVERIFY(FileRow::effects(row(quoted)).at(FileRow::ScriptPathEntry)
            != FileRow::effects(row(index)).at(FileRow::ScriptPathEntry));
    QVERIFY(FileRow::effects(row(quoted)).at(FileRow::LogoPathEntry)
            != FileRow::effects(row(index)).at(FileRow::LogoPathEntry));
}

void tst_OutputSlots::mediaInfoDialogShowsRow()
{
    const int index = addRow(work->path() + QStringLiteral("/src/clip.mp4"));
    makeCurrent(index);
    choose(ui()->Acodec, QStringLiteral("MP3"));
    window->on_Acodec_activated(ui()->Acodec->currentIndex());

    const QStringList info = window->currentMediaInfo();
    QCOMPARE(info.size(), 17);
    QCOMPARE(info, FileRow::mediaInfo(row(index)).mid(0, 17));

    videoInfo *dialog = mediaInfoDialog();
    QVERIFY(dialog);
    const auto label = [dialog](const char *name) {
        const auto *shownLabel = dialog->findChild<QLabel *>(QLatin1String(name));
        return shownLabel ? shownLabel->text() : QStringLiteral("(no label %1)").arg(name);
    };
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        shown = dialog->isVisible();
        dialog->findChild<QPushButton *>(QStringLiteral("closePushButton"))->click();
    });
    window->fileInfo();
    QVERIFY(shown);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(label("labelInputFileFormat"), QStringLiteral("mp4"));
    QCOMPARE(label("labelInputFileResolution"), QStringLiteral("320x240"));
    QCOMPARE(label("labelInputVideoCodec"), QStringLiteral("h264"));
    QCOMPARE(label("labelInputAudioCodec"), QStringLiteral("aac"));
    QCOMPARE(label("labelInputVideoFrame"), QStringLiteral("25fps"));
    QCOMPARE(label("labelInputFileSize"), QStringLiteral("0.12MB"));
    QCOMPARE(label("labelOutputFileFormat"), QStringLiteral("AVI"));
    QCOMPARE(label("labelOutputFileResolution"), QStringLiteral("320x240"));
    QCOMPARE(label("labelOutputVideoCodec"), ui()->Vcodec->currentText());
    QCOMPARE(label("labelOutputAudioCodec"), QStringLiteral("mp3"));
    QCOMPARE(label("labelOutputVideoFrame"), QStringLiteral("25fps"));
    QCOMPARE(label("labelOutputFileSize"), videoInfo::sizeText(info.at(FileRow::EstimatedMB)));
    // Closing the dialog changes nothing in the row.
    QCOMPARE(window->currentMediaInfo(), info);

    // A value the file does not have shows empty, not the last file's.
    QStringList audioOnly = info;
    audioOnly[FileRow::InputFrameRate] = QString();
    audioOnly[FileRow::OutputFrameRate] = QString();
    dialog->setInfo(audioOnly);
    QCOMPARE(label("labelInputVideoFrame"), QString());
    QCOMPARE(label("labelOutputVideoFrame"), QString());

    // Without a row there is nothing to show: no dialog.
    ui()->treeWidget->setCurrentItem(nullptr);
    // Goes with the test: a timer left queued would fire in the next one.
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (dialog->isVisible()) {
            shown = true;
            dialog->close();
        }
    });
    closer.start(0);
    shown = false;
    window->fileInfo();
    QVERIFY(!shown);
}

void tst_OutputSlots::mediaInfoSizeText_data()
{
    QTest::addColumn<QString>("megabytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("cut to hundredths") << "12.3456" << "12.34MB";
    QTest::newRow("just below 1000") << "999.999" << "999.99MB";
    QTest::newRow("1000") << "1000" << "0.97GB";
    QTest::newRow("1536") << "1536" << "1.5GB";
    QTest::newRow("empty: unknown") << "" << "";
    QTest::newRow("not a number") << "abc" << "0MB";
    QTest::newRow("binary rounding") << "8.2" << "8.2MB";
    QTest::newRow("huge") << "30000000" << "29296.9GB";
}

void tst_OutputSlots::mediaInfoSizeText()
{
    QFETCH(QString, megabytes);
    QFETCH(QString, text);
    QCOMPARE(videoInfo::sizeText(megabytes), text);
}

void tst_OutputSlots::builtJobsRunThroughTranscoder_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("detail");
    QTest::addColumn<QString>("clip");
    QTest::newRow("AVI") << 0 << 0 << "av.mp4";
    QTest::newRow("Xvid") << 0 << 5 << "with space.mp4";
    QTest::newRow("MP4 H.264") << 2 << 0 << "quote\"double.mp4";
    QTest::newRow("MP3 from video") << 1 << 8 << "av.mkv";
    QTest::newRow("WMA from audio") << 1 << 10 << "audio.wav";
}

// The window's jobs, not just the engine's: probe a real clip, add its row,
// choose the profile for it, change an option, and let the transcoder run
// the row's list.
void tst_OutputSlots::builtJobsRunThroughTranscoder()
{
    QFETCH(int, category);
    QFETCH(int, detail);
    QFETCH(QString, clip);
    const QString source = WindowTestSupport::clip(clip);
    QVERIFY2(QFile::exists(source), qPrintable(source));
    const QString transcoder = stage + QStringLiteral("/korvex");

    QProcess probe;
    probe.start(transcoder, {QStringLiteral("-i"), source});
    QVERIFY(probe.waitForFinished(kProbeTimeoutMs));
    const ProbeResult facts = ProbeParser::parse(QString::fromUtf8(probe.readAllStandardError()));
    QVERIFY(facts.isMedia());

    const int index = addRow(source, factsFrom(facts));
    makeCurrent(index);
    chooseProfile(category, detail);
    if (ui()->ABitrate->count() > 1) {
        ui()->ABitrate->setCurrentIndex(0);
        window->on_ABitrate_activated(0);
    }
    const ArgumentList list = FileRow::arguments(row(index));
    const QString output = list.last();
    QVERIFY(output.startsWith(work->path() + QStringLiteral("/out/")));
    QVERIFY(output.endsWith(QLatin1Char('.')
                            + ProfileCatalogue::extension(ProfileCatalogue::entry(category, detail)
                                                              ->formatLabel)));

    QProcess job;
    job.setProcessChannelMode(QProcess::MergedChannels);
    job.start(transcoder, list);
    job.closeWriteChannel();
    QVERIFY(job.waitForFinished(kJobTimeoutMs));
    const QString text = QString::fromUtf8(job.readAll());
    QVERIFY2(job.exitStatus() == QProcess::NormalExit && job.exitCode() == 0,
             qPrintable(list.join(QLatin1Char(' ')) + QLatin1Char('\n') + text.right(2000)));
    QVERIFY2(QFileInfo(output).size() > 0, qPrintable(output));
    QVERIFY(QFileInfo(source).size() > 0);
}

QTEST_MAIN(tst_OutputSlots)
#include "tst_outputslots.moc"
