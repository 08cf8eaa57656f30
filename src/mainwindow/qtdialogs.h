#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// Qt's own open and folder dialogs, as the window opens them. As they open
// they look at the home folder on the window's thread (their side bar names
// it), where a home on a share that does not answer would hold the window:
// while it does not answer they do not open, and the user is told why. What
// they keep of their state stays out of the window's way (QtHomeFiles).
namespace QtDialogs {

// As QFileDialog::getOpenFileNames; none while the home does not answer.
QStringList openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                          const QString &filter, QString *selectedFilter);
// As QFileDialog::getExistingDirectory; none while the home does not answer.
QString existingFolder(QWidget *parent, const QString &caption, const QString &folder,
                       QFileDialog::Options options);

} // namespace QtDialogs
