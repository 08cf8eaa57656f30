#pragma once

// Helpers of the two tests of korvex's jobs (tst_korvexjob and
// tst_korvexpublish): how long they wait, the part files a folder holds, and
// small files written for a job to find.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace KorvexTest {

// Waits that end as soon as korvex or ffmpeg gets there; a busy machine may
// take many seconds to.
constexpr int kEventTimeoutMs = 30000;
constexpr int kJobTimeoutMs = 120000;

inline QStringList hiddenParts(const QString &folder) {
    return QDir(folder).entryList({".*.part"}, QDir::Files | QDir::Hidden);
}

inline bool writeFile(const QString &path, const QString &text) {
    QFile f(path);
    const QByteArray bytes = text.toUtf8();
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace KorvexTest
