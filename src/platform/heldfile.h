#pragma once

#include <functional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>

// A new file that this process made and writes, known by the file itself
// rather than by its name. In a folder that others may write into (a team's
// folder, not sticky) a name can be taken from a file and given to another
// one, or to a link to one of the user's own files, at any moment: whatever
// goes by a name may then land in that other file. So the file is written
// through its descriptor, or through descriptorPath(), which always leads to
// the file itself; and whatever is done by its name afterwards (a rename, a
// removal) is done only while the name still leads to it, and checked after.
//
// Drives that refuse to rename or remove a file that is open (SMB shares)
// get the file closed first; as they hear of the close only after it has
// returned, a refusal (EBUSY) is waited out for a moment.
class HeldFile {
public:
    // The reason given when the name no longer leads to the file: another
    // file, or a link, has come under it.
    static constexpr int kNameLost = -1;

    HeldFile() = default;
    // Closes the file; it keeps its name.
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Makes the file at path, new: never opening what is there already, a
    // link included. 0, or the reason (an errno).
    int create(const QString &path, mode_t mode = 0666);

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    QString path() const { return m_path; }
    // "/proc/self/fd/N": opened by this process, it is the file itself,
    // whatever its name has become.
    QByteArray descriptorPath() const;

    // Whether path, not followed, is this file.
    bool isAt(const QString &path) const;

    // Closes the descriptor: 0, or the reason a drive gave only now. The
    // file stays known by what it is.
    int close();
    // Gives the file the name to, replacing what is there: for names of the
    // writer's own. Closed first. 0, kNameLost when the file no longer has
    // its name (nothing is renamed then) or when to turns out to be another
    // file after the rename, or the reason.
    int rename(const QString &to);
    // Takes the name away from the file, when it is still the file's; closed
    // first. 0, kNameLost, or the reason.
    int remove();
    // The file has the name path now (FilePublish gave it that name).
    void tookName(const QString &path);

    // The system's words for an error number, and for kNameLost.
    static QString reasonText(int error);
    // Makes call (true when done, else errno set) until it is done, or
    // fails otherwise than with EBUSY, for as long as a drive may take to
    // hear of a close: 0, or the last errno.
    static int waitingOutBusy(const std::function<bool()> &call);

private:
    QString m_path;
    int m_fd = -1;
    bool m_known = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
