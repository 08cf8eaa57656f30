#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "platform/heldfile.h"

// Replaces one of the program's own files (its settings, an edit script, a
// logo) so that the name always stands for the old file or the whole new
// one, never for a cut or empty one. The new bytes go into a hidden file of
// their own beside it (NewFileName), which says whose it is when its writer
// is ended before the rename, written through its descriptor alone; every
// write, the sync to the disk and the close are checked, and only then is
// the file linked in under the name, which it gets only while its own name
// still leads to it (HeldFile): what another user put in its place in a
// shared folder is never published.
//
// Qt's QSaveFile cannot be trusted with this: when the disk fills up while it
// writes out its buffer, it links in the file it could not write and reports
// success.
class SafeFile {
public:
    // A new file of size bytes for path, written in pieces (a download too
    // large to hold in memory), the same way: nothing of it has the name
    // until commit() has it whole on the drive. commit() replaces what then
    // stands under the name itself: a link there gives way and nothing is
    // written through it. Without a commit, nothing of it stays.
    SafeFile(const QString &path, qint64 size, mode_t mode = 0666);
    ~SafeFile();
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;
    // Each gives 0, or the reason (an errno); after a failure, nothing of
    // the file is left.
    int open();
    int write(const char *data, qint64 size);
    int commit();
    void discard();

    // False, with the system's reason, when the new contents did not all
    // reach the disk: the file at path is then as it was. A symbolic link's
    // target is replaced, not the link. The folder must exist.
    static bool replace(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

    // Writes bytes whole as a new file at path, as replace() writes them,
    // but never in place of a file that has that name by then: 0, EEXIST
    // when one has, or the system's reason; nothing is left on failure. The
    // folder is neither synced nor looked through for what ended writers
    // left (FilePublish::writeNew does both): a writer of many files syncs
    // each folder once, after its last file (syncFolder), rather than once a
    // file.
    static int writeNew(const QString &path, const QByteArray &bytes);
    static void syncFolder(const QString &folder);
    // The system's words for an error number.
    static QString reasonText(int error);

private:
    QString m_path;
    qint64 m_size;
    mode_t m_mode;
    HeldFile m_file;
    bool m_committed = false;
};
