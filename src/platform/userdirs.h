#pragma once

#include <QByteArray>
#include <QString>

// The desktop's own folders (Documents, Desktop) as the user named them in
// the desktop's list, "user-dirs.dirs" in the configuration folder, read the
// way Qt reads it. The list lies in the home folder, which may be on a share
// that does not answer: it is read once, by a file-call helper, and waited
// for a moment at most; without an answer the folders are the usual ones.
namespace UserDirs {

// What the list gives for key ("DOCUMENTS", "DESKTOP"): the folder, with
// "$HOME" for home; empty when the list does not name it.
QString fromList(const QByteArray &list, const QString &key, const QString &home);

QString documents();
QString desktop();

} // namespace UserDirs
