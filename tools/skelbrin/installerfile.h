#pragma once

#include <memory>

#include <QString>

class QByteArray;
class SafeFile;

namespace skelbrin {

// The installer on its way into the hand-off folder, written as the program
// writes its own files (SafeFile): into a new hidden file of its own beside
// the final name, made there exclusively so that nothing planted in the
// folder is ever opened, and given the final name only once it is whole: a
// link standing under that name gives way, it is not followed. Until then,
// or when it is dropped, nothing carries the final name that was not there
// before. Only its owner can read it.
class InstallerFile {
public:
    InstallerFile(const QString &folder, const QString &name);
    ~InstallerFile();

    // Makes the folder when it is missing; a folder that is a symbolic link
    // is refused. On failure `error` says why.
    bool prepareFolder(QString *error);
    // Starts the file for an installer of length bytes.
    bool open(qint64 length, QString *error);
    bool isOpen() const;
    bool write(const QByteArray &data, QString *error);
    // Puts the file in place under its name; the file is gone on failure.
    bool commit(QString *error);
    // Removes what was written so far.
    void discard();

private:
    QString m_folder;
    QString m_name;
    std::unique_ptr<SafeFile> m_file;
};

} // namespace skelbrin
