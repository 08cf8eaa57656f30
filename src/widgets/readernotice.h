#pragma once

#include <QLabel>

// A notice for a screen reader, of what has no control of its own to say it
// (the end of a conversion run). Readers speak a notification as it shows:
// each notice shows anew. Sighted users see what it tells elsewhere, so it
// lies in the place of another control, beneath it.
class ReaderNotice : public QLabel {
    Q_OBJECT

public:
    explicit ReaderNotice(QWidget *cover);

    void tell(const QString &text);
    // Gone until the next notice.
    void withdraw();

private:
    QWidget *cover;
};
