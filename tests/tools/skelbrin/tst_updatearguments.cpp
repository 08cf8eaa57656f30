/*
 * Tests parseUpdateArguments, which fills an UpdateArguments record from the tool's command line,
 * or returns false and puts a message in error. One case reads every switch the main window
 * passes. Another shows that the switches may come in any order and that --batch sets a flag. A
 * data-driven case checks that each kind of bad input is refused with a message containing the
 * expected words.
 */
#include <QDir>
#include <QTest>

#include "updatearguments.h"

using skelbrin::UpdateArguments;

class TestUpdateArguments : public QObject {
    Q_OBJECT

private slots:
    void theMainWindowsCommandLine();
    void batchAndOrder();
    void refused_data();
    void refused();
};

void TestUpdateArguments::theMainWindowsCommandLine() {
    UpdateArguments parsed;
    QString error;
    QVERIFY(skelbrin::parseUpdateArguments(
        {"-p1", "http://updates.example.com/update/quillora.php", "-p2",
         "http://updates.example.com/download/Quillora.exe", "-p3", "/tmp/hand off/", "-v",
         "2.1.2.367", "--window", "54525955", "--owner", "4242"},
        &parsed, &error));
    QCOMPARE(parsed.checkUrl.path(), QString("/update/quillora.php"));
    QCOMPARE(parsed.installerUrl.path(), QString("/download/Quillora.exe"));
    // The trailing slash of the -p3 value is dropped, while the space inside the path is kept.
    QCOMPARE(parsed.handOffFolder, QString("/tmp/hand off"));
    QCOMPARE(parsed.currentVersion, QString("2.1.2.367"));
    QCOMPARE(parsed.ownerWindow, 54525955u);
    QCOMPARE(parsed.ownerPid, 4242);
    QVERIFY(!parsed.batch);
}

void TestUpdateArguments::batchAndOrder() {
    UpdateArguments parsed;
    QString error;
    QVERIFY(skelbrin::parseUpdateArguments(
        {"--batch", "-v", "2.1", "-p3", "relative", "-p2", "https://h/i", "-p1", "https://h/c"},
        &parsed, &error));
    QVERIFY(parsed.batch);
    // A relative -p3 value is resolved against the current directory, so the stored folder is
    // absolute.
    QCOMPARE(parsed.handOffFolder, QDir::current().absoluteFilePath("relative"));
    QCOMPARE(parsed.checkUrl, QUrl("https://h/c"));
}

void TestUpdateArguments::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // A complete valid set of eight words; each row below copies it and breaks one thing.
    const QStringList good = {"-p1", "http://h/c", "-p2", "http://h/i",
                              "-p3", "/tmp/x",     "-v",  "2.1.2.367"};
    // With no arguments at all, the complaint has to name -p1.
    QTest::newRow("nothing") << QStringList() << "-p1";
    QTest::newRow("unknown word") << (good + QStringList{"-x"}) << "Unknown argument \"-x\"";
    // mid(0, 7) drops the last word, the version, so -v is left at the end with no value.
    QTest::newRow("value missing") << (good.mid(0, 7)) << "\"-v\" needs a value";
    QStringList noFolder = good;
    // remove(4, 2) takes out words 4 and 5, the -p3 switch and its folder.
    noFolder.remove(4, 2);
    QTest::newRow("no folder") << noFolder << "(-p3) is missing";
    QStringList badVersion = good;
    // Index 7 is the value after -v.
    badVersion[7] = "latest";
    QTest::newRow("bad version") << badVersion << "(-v)";
    QStringList fileAddress = good;
    // Index 1 is the value after -p1; a file address must be refused even though it parses as a
    // URL.
    fileAddress[1] = "file:///etc/passwd";
    QTest::newRow("not a web address") << fileAddress << "(-p1)";
    QStringList noHost = good;
    // Index 3 is the value after -p2; three slashes leave the host empty.
    noHost[3] = "http:///i";
    QTest::newRow("no host") << noHost << "(-p2)";
    QTest::newRow("time limit not a number")
        << (good + QStringList{"--time-limit", "soon"}) << "needs a number of seconds";
    QTest::newRow("owner not a number")
        << (good + QStringList{"--owner", "me"}) << "\"--owner\" needs a number";
}

void TestUpdateArguments::refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    UpdateArguments parsed;
    QString error;
    QVERIFY(!skelbrin::parseUpdateArguments(arguments, &parsed, &error));
    // The error only has to contain the expected words, and a failure prints the whole message.
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_APPLESS_MAIN(TestUpdateArguments)
#include "tst_updatearguments.moc"
