/*
 * Data-driven tests of FolderPath, which joins a folder and a name with a single "/" and adds a
 * trailing separator to a folder. Each _data slot declares the columns and one row per case. Its
 * partner slot runs once per row, fetches the values and compares the result. No application
 * object is made, so FolderPath is tested without one.
 */
#include <QtTest>

#include "folders/folderpath.h"

// Folder names put together with "/" and without stray separators.
class tst_FolderPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void join_data();
    void join();
    void trailingSeparator_data();
    void trailingSeparator();
};

void tst_FolderPath::join_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    // clang-format off
    QTest::newRow("plain") << "/home/ana/Documents" << "Quillora" << "/home/ana/Documents/Quillora";
    QTest::newRow("folder with separator") << "/home/ana/Documents/" << "Quillora" << "/home/ana/Documents/Quillora";
    // Runs of "/" on either side of the join and at the end of the name collapse, so "/home/ana//"
    // plus "//snap/" gives "/home/ana/snap".
    QTest::newRow("doubled separators") << "/home/ana//" << "//snap/" << "/home/ana/snap";
    QTest::newRow("root") << "/" << "tmp" << "/tmp";
    // Even a doubled root joins to a single leading "/", never "//tmp".
    QTest::newRow("root twice") << "//" << "/tmp" << "/tmp";
    // An empty folder leaves the name relative, with no leading "/" added.
    QTest::newRow("no folder") << "" << "snap" << "snap";
    // An empty name drops the folder's trailing "/" instead of leaving it.
    QTest::newRow("no name") << "/home/ana/" << "" << "/home/ana";
    QTest::newRow("spaces and letters") << "/home/ana/Мои файлы" << "output" << "/home/ana/Мои файлы/output";
    // clang-format on
}

void tst_FolderPath::join()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(FolderPath::join(folder, name), joined);
}

void tst_FolderPath::trailingSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("stored");
    QTest::newRow("chosen folder") << "/media/pics" << "/media/pics/";
    QTest::newRow("already has one") << "/media/pics/" << "/media/pics/";
    QTest::newRow("root") << "/" << "/";
    // A text with no "/" in it, such as "pics" or "C:\\pics", comes back unchanged. A backslash
    // does not count as a separator.
    QTest::newRow("not a path") << "pics" << "pics";
    QTest::newRow("backslash is a letter here") << "C:\\pics" << "C:\\pics";
    // Empty stays empty, not "/".
    QTest::newRow("nothing") << "" << "";
}

void tst_FolderPath::trailingSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, stored);
    QCOMPARE(FolderPath::withTrailingSeparator(folder), stored);
}

QTEST_APPLESS_MAIN(tst_FolderPath)
#include "tst_folderpath.moc"
