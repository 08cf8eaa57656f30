/*
 * Wraps Qt's file and folder dialogs so that each first checks whether the home folder answers.
 * While it does not, a warning box opens and the call returns an empty result, the same as a
 * user's cancel, without opening the dialog. After a dialog closes, QtHomeFiles is asked to save
 * the state the dialog kept.
 */
#include "qtdialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include "mainwindow/qthomefiles.h"
#include "mainwindow/version.h"
#include "folders/folderlook.h"

namespace QtDialogs {

namespace {

bool homeAnswers(QWidget *parent) {
    const QString home = QDir::homePath();
    if (FolderLook::kindOf(home) != FolderLook::Kind::NoAnswer)
        return true;
    // Not modal: the window's work goes on meanwhile.
    auto *box = new QMessageBox(
        QMessageBox::Warning, QLatin1String(kProductName),
        QCoreApplication::translate("QtDialogs",
                                    "The home folder %1 does not answer, and the dialog would "
                                    "wait for it. Files can still be dropped onto the list; the "
                                    "dialog opens again once the home folder answers.")
            .arg(QDir::toNativeSeparators(home)),
        QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the box deletes itself when closed.
    box->open();
    return false;
}

} // namespace

QStringList openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                          const QString &filter, QString *selectedFilter) {
    if (!homeAnswers(parent))
        return {};
    const QStringList picked =
        QFileDialog::getOpenFileNames(parent, caption, folder, filter, selectedFilter);
    // This runs after every dialog, whether or not anything was picked, so the state Qt wrote is
    // passed on.
    QtHomeFiles::saveDialogState();
    return picked;
}

QString existingFolder(QWidget *parent, const QString &caption, const QString &folder,
                       QFileDialog::Options options) {
    if (!homeAnswers(parent))
        return {};
    const QString picked = QFileDialog::getExistingDirectory(parent, caption, folder, options);
    QtHomeFiles::saveDialogState();
    return picked;
}

} // namespace QtDialogs
