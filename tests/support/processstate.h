#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The state letter of /proc/<pid>/stat: R, S, T (stopped), Z ...; 0 once the
// process has gone. The name before the letter may hold blanks and ')'.
inline char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

// A line of the process table: each process's id, parent, group, state
// letter and command name, read from /proc/<pid>/stat.
struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    char state = '?';
    QByteArray name;
};

inline QList<ProcessEntry> processTable() {
    QList<ProcessEntry> table;
    const QStringList ids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        bool numeric = false;
        const qint64 pid = id.toLongLong(&numeric);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!numeric || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent group ...": the name may hold blanks.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields.at(0).isEmpty())
            continue;
        table.append({pid, fields.at(1).toLongLong(), fields.at(2).toLongLong(), fields.at(0).at(0),
                      text.mid(open + 1, close - open - 1)});
    }
    return table;
}

// The processes whose parent is `pid`, those that ended and are not yet
// reaped too.
inline QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    for (const ProcessEntry &entry : processTable()) {
        if (entry.parent == pid)
            children << entry.pid;
    }
    return children;
}

// The command name of the process (what /proc/<pid>/comm holds); empty once
// it has gone.
inline QByteArray processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}
