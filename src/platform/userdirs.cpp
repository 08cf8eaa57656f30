#include "userdirs.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "platform/filecalls.h"
#include "platform/platform.h"

namespace UserDirs {

namespace {

// Time enough for a home that answers, even on a busy machine.
constexpr auto kReadWait = std::chrono::milliseconds(1000);
// Far above any such list.
constexpr qint64 kMaxListBytes = 64 * 1024;

// The list's bytes; empty when there is none, or it did not come in time.
QByteArray readList() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/user-dirs.dirs");
    const auto calls =
        std::make_shared<FileCalls::Channel>(Platform::toolPath(FileCalls::kHelperName));
    const auto read = std::make_shared<std::promise<QByteArray>>();
    std::future<QByteArray> list = read->get_future();
    std::thread reader([calls, read, path] {
        FileCalls::Channel::setForThisThread(calls.get());
        QByteArray bytes;
        FileCalls::readWhole(path, &bytes, kMaxListBytes);
        FileCalls::Channel::setForThisThread(nullptr);
        read->set_value(bytes);
    });
    if (list.wait_for(kReadWait) == std::future_status::ready) {
        reader.join();
        return list.get();
    }
    // Ended, a call through the helper gives its thread back at once; one
    // made directly waits for the drive, on a thread left to it.
    calls->end();
    if (calls->makesCallsDirectly())
        reader.detach();
    else
        reader.join();
    return QByteArray();
}

struct Folders {
    QString documents;
    QString desktop;
};

const Folders &folders() {
    static const Folders named = [] {
        const QByteArray list = readList();
        const QString home = QDir::homePath();
        const auto folder = [&](const char *key, const char *usual) {
            const QString listed = fromList(list, QLatin1String(key), home);
            return listed.isEmpty() ? home + QLatin1Char('/') + QLatin1String(usual) : listed;
        };
        return Folders{folder("DOCUMENTS", "Documents"), folder("DESKTOP", "Desktop")};
    }();
    return named;
}

} // namespace

QString fromList(const QByteArray &list, const QString &key, const QString &home) {
    // Lines like XDG_DESKTOP_DIR="$HOME/Desktop"; the last one counts.
    static const QRegularExpression line(QStringLiteral("^XDG_(.*)_DIR=(.*)$"));
    QString folder;
    for (QString text : QString::fromUtf8(list).split(QLatin1Char('\n'))) {
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || match.capturedView(1) != key)
            continue;
        QString value = match.captured(2);
        if (value.size() > 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        folder = value.startsWith(QLatin1String("$HOME")) ? home + value.mid(5) : value;
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
    }
    return folder;
}

QString documents() {
    return folders().documents;
}

QString desktop() {
    return folders().desktop;
}

} // namespace UserDirs
