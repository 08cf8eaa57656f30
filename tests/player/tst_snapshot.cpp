/*
 * Tests the snapshot helpers through their shared global state. Names come from snapshotFileName,
 * which picks the lowest free picN for a suffix and skips names that exist on disk, wait in the
 * request queue or are still being saved. Requests queue first-in first-out, and each keeps the
 * quality set when it was raised. saveSnapshot writes every supported format, sets captureSaved to
 * its outcome and leaves no partial file when the drive fills.
 */
#include <sys/mount.h>
#include <unistd.h>

#include <QImageReader>
#include <QtTest>

#include "player/snapshot.h"

class TestSnapshot : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fileNameCountsFromFirstFree();
    void fileNameGetsASeparator_data();
    void fileNameGetsASeparator();
    void qualityOnlyForJpg_data();
    void qualityOnlyForJpg();
    void requestsQueueUp();
    void savesEveryFormat_data();
    void savesEveryFormat();
    void failedSaveIsRecorded();
    void fullDriveLeavesNoCutPicture();
};

// The queue, snapshotQuality and captureSaved outlive each test, so they are reset here. Otherwise
// a request left waiting by one test would still hold a file name in the next.
void TestSnapshot::init() {
    clearSnapshotRequests();
    snapshotQuality = -1;
    captureSaved = false;
}

void TestSnapshot::fileNameCountsFromFirstFree() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QCOMPARE(snapshotFileName(folder, ".bmp"), folder + "pic0.bmp");

    // pic1 exists but pic0 is free, so pic0 is offered; once pic0 exists too, pic1 is taken on
    // disk and the answer becomes pic2.
    QFile(folder + "pic1.bmp").open(QIODevice::WriteOnly);
    QCOMPARE(snapshotFileName(folder, ".bmp"), folder + "pic0.bmp");
    QFile(folder + "pic0.bmp").open(QIODevice::WriteOnly);
    QCOMPARE(snapshotFileName(folder, ".bmp"), folder + "pic2.bmp");
    // Another format does not block the name.
    QFile(folder + "pic0.jpg").open(QIODevice::WriteOnly);
    QCOMPARE(snapshotFileName(folder, ".png"), folder + "pic0.png");

    // A second capture before the first is saved gets a name of its own.
    requestSnapshot(snapshotFileName(folder, ".png"));
    QCOMPARE(snapshotFileName(folder, ".png"), folder + "pic1.png");
    // Taken by the video thread and still being written: the name stays taken
    // until the write is over.
    SnapshotRequest taken;
    QVERIFY(takeSnapshotRequest(&taken));
    QCOMPARE(taken.path, folder + "pic0.png");
    QCOMPARE(snapshotFileName(folder, ".png"), folder + "pic1.png");
    // A null image cannot be saved, and the failed save frees the name, so pic0.png is offered
    // again.
    QVERIFY(!saveSnapshot(QImage(), taken));
    QCOMPARE(snapshotFileName(folder, ".png"), folder + "pic0.png");
}

void TestSnapshot::fileNameGetsASeparator_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("no trailing slash")   << "/nonexistent/u/shots"  << ".png"  << "/nonexistent/u/shots/pic0.png";
    QTest::newRow("trailing slash")      << "/nonexistent/u/shots/" << ".bmp"  << "/nonexistent/u/shots/pic0.bmp";
    QTest::newRow("name with spaces")    << "/nonexistent/my shots" << ".tiff" << "/nonexistent/my shots/pic0.tiff";
    // The backslash stays part of the folder name and is not treated as a separator.
    QTest::newRow("backslash in a name") << "/nonexistent/a\\b"     << ".png"  << "/nonexistent/a\\b/pic0.png";
    // clang-format on
}

void TestSnapshot::fileNameGetsASeparator() {
    QFETCH(QString, folder);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(snapshotFileName(folder, suffix), expected);
}

void TestSnapshot::qualityOnlyForJpg_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");
    QTest::newRow("jpg") << "/tmp/pic0.jpg" << 60;
    // Only lower-case ".jpg" gets the quality, so ".JPG" gets -1 like the other formats.
    QTest::newRow("upper-case JPG") << "/tmp/pic0.JPG" << -1;
    QTest::newRow("png") << "/tmp/pic0.png" << -1;
    QTest::newRow("tiff") << "/tmp/pic0.tiff" << -1;
}

void TestSnapshot::qualityOnlyForJpg() {
    QFETCH(QString, path);
    QFETCH(int, expected);
    QCOMPARE(snapshotSaveQuality(path, 60), expected);
}

void TestSnapshot::requestsQueueUp() {
    // The quality is read when the request is raised: the first request keeps 90 even though 60 is
    // set before the second.
    snapshotQuality = 90;
    requestSnapshot("/tmp/a/pic0.jpg");
    snapshotQuality = 60;
    requestSnapshot("/tmp/a/pic1.jpg");
    // captureRequested reads 1 with two requests waiting and drops to 0 only once both are taken,
    // so it tells whether any request waits, not how many.
    QCOMPARE(captureRequested.load(), 1);

    // Both wait, in the order raised, and nothing else.
    SnapshotRequest request;
    QVERIFY(takeSnapshotRequest(&request));
    QCOMPARE(request.path, QString("/tmp/a/pic0.jpg"));
    QCOMPARE(request.quality, 90);
    QCOMPARE(captureRequested.load(), 1); // the second still waits
    QVERIFY(takeSnapshotRequest(&request));
    QCOMPARE(request.path, QString("/tmp/a/pic1.jpg"));
    QCOMPARE(request.quality, 60);
    QCOMPARE(captureRequested.load(), 0);
    QVERIFY(!takeSnapshotRequest(&request));
}

void TestSnapshot::savesEveryFormat_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("TIFF") << ".tiff" << -1 << QByteArray("tiff");
    QTest::newRow("BMP") << ".bmp" << -1 << QByteArray("bmp");
    QTest::newRow("PNG") << ".png" << -1 << QByteArray("png");
    QTest::newRow("JPG high") << ".jpg" << 100 << QByteArray("jpeg");
    QTest::newRow("JPG standard") << ".jpg" << 90 << QByteArray("jpeg");
    QTest::newRow("JPG low") << ".jpg" << 60 << QByteArray("jpeg");
}

void TestSnapshot::savesEveryFormat() {
    QFETCH(QString, suffix);
    QFETCH(int, quality);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    QImage image(175, 97, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 10));
    const QString path = snapshotFileName(dir.path(), suffix);
    QVERIFY(saveSnapshot(image, {path, quality}));
    QVERIFY(captureSaved);
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage back = reader.read();
    QCOMPARE(back.size(), image.size());
    // The tolerance of 12 on the red value 200 leaves room for lossy JPEG at quality 60.
    QVERIFY(qAbs(qRed(back.pixel(10, 10)) - 200) < 12);
}

void TestSnapshot::failedSaveIsRecorded() {
    // Starting from true shows that a failed save clears the flag, rather than the flag just
    // staying false from init.
    captureSaved = true;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(!saveSnapshot(image, {"/nonexistent/folder/pic0.bmp", -1}));
    QVERIFY(!captureSaved);
}

// A picture larger than the room left on the drive: nothing of it stays,
// under its name or beside it.
void TestSnapshot::fullDriveLeavesNoCutPicture() {
    // A 1 MiB tmpfs mounted over the temporary folder is far smaller than the picture below: 1280
    // by 720 pixels at three bytes each is already 2,764,800 bytes.
    QTemporaryDir small;
    const QByteArray folder = QFile::encodeName(small.path());
    // Mounted where the file-call helpers started ahead of need see it too.
    if (::geteuid() != 0 || ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("A size-limited folder needs root.");
    // The guard unmounts on every exit, including a failed QVERIFY. MNT_DETACH lets the unmount go
    // through even while a file there is still open.
    const auto unmount = qScopeGuard([&folder] { ::umount2(folder.constData(), MNT_DETACH); });
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(qRgb(20, 200, 90));
    QVERIFY(!saveSnapshot(image, {small.filePath("pic0.bmp"), -1}));
    QVERIFY(!captureSaved);
    // QDir::Hidden also lists dot-named files, so a temporary file left beside pic0.bmp would make
    // this fail.
    QCOMPARE(QDir(small.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
