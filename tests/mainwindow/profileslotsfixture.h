#pragma once

// The main window on the staged installation, with rows made the way the add
// flow makes them: what the tests of its profile and option slots
// (tst_profileslots) and of its output folder, media information and jobs
// (tst_outputslots) share.

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "filelist/filerow.h"
#include "filelist/optionrules.h"
#include "filelist/outputnaming.h"
#include "folders/outputpaths.h"
#include "mainwindow/mainwindow.h"
#include "platform/platform.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

namespace ProfileSlotsTest {

// What a probe tells the add flow about a file.
struct Facts {
    QString duration = QStringLiteral("00:00:02");
    QString seconds = QStringLiteral("2");
    QString exact = QStringLiteral("2.0");
    QString bitrate = QStringLiteral("283");
    QString size = QStringLiteral("320x240");
    QString videoCodec = QStringLiteral("h264");
    QString frameRate = QStringLiteral("25");
    QString ratio = QStringLiteral("1.333");
    QString audioCodec = QStringLiteral("aac");
    QString audioBitrate = QStringLiteral("96");
};

inline void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

} // namespace ProfileSlotsTest

// The window and the work folder of one test function, made by openWindow()
// in init() and taken away by closeWindow() in cleanup().
class ProfileSlotsFixture
{
protected:
    // In initTestCase(): the program's names, and the staged installation.
    void findInstallation();
    void openWindow();
    void closeWindow();

    Ui::MainWindow *ui() { return window->form(); }
    QTreeWidgetItem *row(int index) { return ui()->treeWidget->topLevelItem(index); }
    // A row as the add flow leaves it: the columns and media information of a
    // new row from the probe facts and the option boxes, then the row's job.
    int addRow(const QString &sourcePath,
               const ProfileSlotsTest::Facts &facts = ProfileSlotsTest::Facts());
    void makeCurrent(int index) { ui()->treeWidget->setCurrentItem(row(index)); }
    // Folders and names are looked at away from the window: true once
    // every answer has come.
    bool namesAnswered();
    void chooseProfile(int category, int detail);

    QString stage;
    QTemporaryDir *work = nullptr;
    MainWindow *window = nullptr;
};

inline void ProfileSlotsFixture::findInstallation()
{
    WindowTestSupport::actAsTheProgram();
    stage = WindowTestSupport::stageDir();
    QVERIFY2(QFileInfo::exists(stage + QStringLiteral("/profile/avi.format.xml")),
             "the staged installation is missing");
}

inline void ProfileSlotsFixture::openWindow()
{
    work = new QTemporaryDir;
    QVERIFY(work->isValid());
    QDir(work->path()).mkpath(QStringLiteral("out"));
    QDir(work->path()).mkpath(QStringLiteral("src"));
    WindowTestSupport::useInstallation(stage);
    QDir(Platform::tempDir()).removeRecursively();
    window = new MainWindow;
}

inline void ProfileSlotsFixture::closeWindow()
{
    delete window;
    window = nullptr;
    WindowTestSupport::leaveInstallation();
    delete work;
    work = nullptr;
}

inline bool ProfileSlotsFixture::namesAnswered()
{
    return QTest::qWaitFor([this] { return window->outputNaming().isSettled(); }, 30000);
}

inline int ProfileSlotsFixture::addRow(const QString &sourcePath,
                                       const ProfileSlotsTest::Facts &facts)
{
    const QFileInfo source(sourcePath);
    OptionState &options = window->options();
    options.inputFolder = source.absolutePath() + QLatin1Char('/');
    options.inputName = source.fileName();
    options.inputExtension = source.suffix();
    options.outputFolder = work->path() + QStringLiteral("/out/");
    options.outputName = OutputPaths::fileNameFor(source.fileName(), options.formatLabel);
    options.outputAudioBitrate = OptionRules::kilobits(ui()->ABitrate->currentText());

    auto *item = new QTreeWidgetItem(QStringList{QString(), options.inputName,
                                                 FileRow::kStatusReady, facts.duration,
                                                 facts.duration, QString(), options.outputName});
    item->setCheckState(FileRow::CheckColumn, Qt::Checked);
    MediaInfo info = FileRow::emptyMediaInfo();
    info[FileRow::InputFormat] = options.inputExtension;
    info[FileRow::InputSize] = facts.size;
    info[FileRow::InputVideoCodec] = facts.videoCodec;
    info[FileRow::InputAudioCodec] = facts.audioCodec;
    info[FileRow::InputFrameRate] = facts.frameRate;
    info[FileRow::InputBitrate] = facts.bitrate;
    info[FileRow::InputFileMB] = QStringLiteral("0.125");
    info[FileRow::DurationSeconds] = facts.seconds;
    info[FileRow::InputAudioBitrate] = facts.audioBitrate;
    info[FileRow::OutputAudioBitrate] = options.outputAudioBitrate;
    info[FileRow::DisplayRatio] = facts.ratio;
    info[FileRow::ExactDuration] = facts.exact;
    OptionRules::OutputTexts texts;
    texts.formatLabel = options.formatLabel;
    texts.vcodec = ui()->Vcodec->currentText();
    texts.acodec = ui()->Acodec->currentText();
    texts.vframeRate = ui()->VframeRate->currentText();
    texts.vsize = ui()->VSize->currentText();
    texts.vbitrate = ui()->VBitrate->currentText();
    item->setText(FileRow::SizeColumn, OptionRules::recordOutput(info, texts));
    FileRow::setMediaInfo(item, info);

    QTreeWidget *list = ui()->treeWidget;
    list->addTopLevelItem(item);
    const int index = list->indexOfTopLevelItem(item);
    window->buildItemArguments(index);
    // The end of an add operation.
    options.finishAdd();
    // The script goes to disk away from the window; the checks read it.
    if (!QTest::qWaitFor([this] { return window->conversion().scripts().isSettled(); }, 30000))
        return -1;
    return index;
}

inline void ProfileSlotsFixture::chooseProfile(int category, int detail)
{
    ui()->ProfileDevice->setCurrentIndex(category);
    window->on_ProfileDevice_activated(ui()->ProfileDevice->currentText());
    ui()->ProfileDetails->setCurrentIndex(detail);
    window->on_ProfileDetails_activated(detail);
}
