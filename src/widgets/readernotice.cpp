/*
 * Shares the cover's parent and geometry, stacked beneath it; tell() hides before it shows, so a
 * notice already on show appears anew.
 */
#include "readernotice.h"

ReaderNotice::ReaderNotice(QWidget *cover) : QLabel(cover->parentWidget()), cover(cover) {
    setObjectName(QStringLiteral("readerNotice"));
    hide();
}

void ReaderNotice::tell(const QString &text) {
    hide();
    setText(text);
    setGeometry(cover->geometry());
    stackUnder(cover);
    show();
}

void ReaderNotice::withdraw() {
    hide();
}
