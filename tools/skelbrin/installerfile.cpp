#include "installerfile.h"

#include <cerrno>

#include <QDir>
#include <QFileInfo>

#include "platform/safefile.h"

namespace skelbrin {

namespace {

// What comes from the network is the user's alone from its first byte, and
// stays so under the final name.
constexpr mode_t kOwnerOnly = 0600;

} // namespace

InstallerFile::InstallerFile(const QString &folder, const QString &name)
    : m_folder(folder)
    , m_name(name) {}

InstallerFile::~InstallerFile() {
    discard();
}

bool InstallerFile::prepareFolder(QString *error) {
    // A hand-off folder that is a link would put the installer wherever the
    // link's owner chose.
    if (QFileInfo(m_folder).isSymLink()) {
        *error = "the folder is a symbolic link";
        return false;
    }
    if (!QDir(m_folder).mkpath(".") || QFileInfo(m_folder).isSymLink()) {
        *error = "the folder cannot be created";
        return false;
    }
    return true;
}

bool InstallerFile::open(qint64 length, QString *error) {
    m_file = std::make_unique<SafeFile>(QDir(m_folder).filePath(m_name), length, kOwnerOnly);
    const int failure = m_file->open();
    if (failure != 0) {
        *error = SafeFile::reasonText(failure);
        m_file.reset();
    }
    return failure == 0;
}

bool InstallerFile::isOpen() const {
    return m_file != nullptr;
}

bool InstallerFile::write(const QByteArray &data, QString *error) {
    // Straight to the descriptor, each write checked: a disk that filled up
    // halfway is told by the write that failed, with the system's reason.
    const int failure = m_file ? m_file->write(data.constData(), data.size()) : EBADF;
    if (failure != 0)
        *error = SafeFile::reasonText(failure);
    return failure == 0;
}

bool InstallerFile::commit(QString *error) {
    const int failure = m_file ? m_file->commit() : EBADF;
    if (failure != 0)
        *error = SafeFile::reasonText(failure);
    m_file.reset();
    return failure == 0;
}

void InstallerFile::discard() {
    // Without a commit, the file removes itself.
    m_file.reset();
}

} // namespace skelbrin
