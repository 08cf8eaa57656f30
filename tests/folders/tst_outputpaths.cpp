/*
 * Tests OutputPaths and TakenPaths. OutputPaths swaps a file's extension for a format label, turns
 * the output-folder field into an absolute folder ending in "/", and moves a file name into
 * another folder. TakenPaths records a source and an output for each row key. Its free(path, first
 * number, plain name, asking row) returns the path unchanged when nothing else uses that place;
 * otherwise it returns a numbered name that is free. Only the plain string helpers run as table
 * rows; the TakenPaths cases use real files in temporary folders.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "folders/outputpaths.h"
#include "folders/takenpaths.h"

class TestOutputPaths : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void folders();
    void neverTheSourceNorAnotherRow();
    void sourceReachedThroughALink();
};

void TestOutputPaths::names_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("new label")          << "/out/clip.avi"       << "MP4" << "/out/clip.mp4";
    QTest::newRow("several dots")       << "/out/clip.part1.avi" << "MP4" << "/out/clip.part1.mp4";
    QTest::newRow("ts")                 << "/out/clip.avi"       << "TS"  << "/out/clip.ts";
    // When the file name has no dot, the extension is appended; a dot in the folder does not
    // count.
    QTest::newRow("dot only in folder") << "/my.films/clip"      << "AVI" << "/my.films/clip.avi";
    QTest::newRow("bare name")          << "a.b.mkv"             << "AVI" << "a.b.avi";
    QTest::newRow("upper-case source")  << "movie.MP4"           << "AVI" << "movie.avi";
    // clang-format on
}

void TestOutputPaths::names() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    QTEST(OutputPaths::withExtension(path, label), "result");
}

void TestOutputPaths::folders() {
    QCOMPARE(OutputPaths::folderFromField("/media/out"), QString("/media/out/"));
    QCOMPARE(OutputPaths::folderFromField("/media/out/"), QString("/media/out/"));
    QCOMPARE(OutputPaths::folderFromField("/"), QString("/"));
    // An empty field gives a null string rather than "/".
    QCOMPARE(OutputPaths::folderFromField(""), QString());
    // A relative text is the user's: in the home folder, not where the
    // program runs from.
    QCOMPARE(OutputPaths::folderFromField("out"), QDir::homePath() + QString("/out/"));
    QCOMPARE(OutputPaths::folderFromField("~"), QDir::homePath() + QString("/"));
    QCOMPARE(OutputPaths::folderFromField("~/films"), QDir::homePath() + QString("/films/"));
    // "~" is expanded only as the first part, so "a/~" is relative and lands under home as "a/~/".
    QCOMPARE(OutputPaths::folderFromField("a/~"), QDir::homePath() + QString("/a/~/"));
    QCOMPARE(OutputPaths::withFolder("/e/out/clip.avi", "/d/films"), QString("/d/films/clip.avi"));
    QCOMPARE(OutputPaths::withFolder("/e/out/clip.avi", "/"), QString("/clip.avi"));
    QCOMPARE(OutputPaths::fileName("/e/out/clip.avi"), QString("clip.avi"));
}

void TestOutputPaths::neverTheSourceNorAnotherRow() {
    QTemporaryDir dir;
    const QString source = dir.path() + "/clip.avi";
    // The row being named has its source listed; its own output is no other's.
    TakenPaths taken;
    taken.setRow(1, source, dir.path() + "/clip.mp4");
    // Row 1 is the one asking, so its own output is not taken from it and comes back unchanged.
    QCOMPARE(taken.free(dir.path() + "/clip.mp4", 3, QString(), 1), dir.path() + "/clip.mp4");
    // The row's own source is never free. Numbering starts at 3 and goes in front of the
    // extension: "clip3.avi".
    QCOMPARE(taken.free(source, 3, QString(), 1), dir.path() + "/clip3.avi");
    taken.setRow(2, dir.path() + "/other.mp4", dir.path() + "/clip3.avi");
    // Row 2's output now holds clip3.avi, so the next number is used: clip4.avi.
    QCOMPARE(taken.free(source, 3, QString(), 1), dir.path() + "/clip4.avi");
    // Another row's output, written another way, is taken too.
    taken.setRow(3, QString(), dir.path() + "/sub/../clip.mp4");
    // Row 3's "sub/../clip.mp4" counts as the same place as "clip.mp4", so a number is needed. The
    // first number here is 0, which gives "clip0.mp4".
    QCOMPARE(taken.free(dir.path() + "/clip.mp4", 0, QString(), 1), dir.path() + "/clip0.mp4");
    // A row that goes takes its paths along.
    taken.removeRow(3);
    // Removing row 3 frees its output again.
    QCOMPARE(taken.free(dir.path() + "/clip.mp4", 0, QString(), 1), dir.path() + "/clip.mp4");
}

void TestOutputPaths::sourceReachedThroughALink() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString source = dir.path() + "/real/clip.avi";
    QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/link"));
    // The output folder is a link to the source's folder: same file.
    TakenPaths taken;
    taken.setRow(1, source, QString());
    // "link/clip.avi" reaches row 1's source through the link, so it is numbered from 1. The
    // answer keeps the link path the caller asked with.
    QCOMPARE(taken.free(dir.path() + "/link/clip.avi", 1, QString(), 1),
             dir.path() + "/link/clip1.avi");
}

QTEST_APPLESS_MAIN(TestOutputPaths)
#include "tst_outputpaths.moc"
