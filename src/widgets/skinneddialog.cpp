/*
 * Shared base of the frameless dialogs. Construction installs the accessibility factory and gives
 * the dialog its focus frame and Enter handler. Each showing places the dialog and focuses its
 * first field. Left presses and the moves after them drag it as dragAllowed() decides, which a
 * subclass may override.
 */
#include "skinneddialog.h"

#include <QMouseEvent>

#include "widgets/accessiblecontrols.h"
#include "widgets/comboenterkey.h"
#include "widgets/focusmark.h"
#include "widgets/skin.h"
#include "widgets/windowdrag.h"

namespace {

// The title strip's own close button, the same name in every form.
const QString kTitleCloseButton = QStringLiteral("closeButton");

} // namespace

SkinnedDialog::SkinnedDialog(const QString &picturePath, SkinRefresh refresh, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , picturePath(picturePath)
    , refresh(refresh) {
    AccessibleControls::install();
    new FocusMark(this);
    new ComboEnterKey(this);
}

void SkinnedDialog::centreOnParent(QDialog *dialog) {
    // Qt's own placement leaves room for a frame a frameless window lacks.
    if (const QWidget *parent = dialog->parentWidget())
        dialog->move(parent->window()->geometry().center() - dialog->rect().center());
}

QWidget *SkinnedDialog::firstField(const QDialog *dialog) {
    // Walks the focus chain from the dialog onward and stops on coming back round to it, so a
    // dialog without a field gives null.
    for (QWidget *widget = dialog->nextInFocusChain(); widget && widget != dialog;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(dialog) && widget->objectName() != kTitleCloseButton)
            return widget;
    }
    return nullptr;
}

void SkinnedDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Every opening, also of a dialog kept for the next.
    if (!dragged)
        centreOnParent(this);
    if (QWidget *first = firstField(this))
        first->setFocus(Qt::OtherFocusReason);
}

void SkinnedDialog::applySkin()
{
    Skin::apply(this, picturePath);
}

bool SkinnedDialog::dragAllowed(QPoint origin, QPointF) const
{
    return WindowDrag::titleStripDrags(origin);
}

void SkinnedDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragOrigin = event->position().toPoint();
    // The press point is kept for the moves that follow, which subtract it from the pointer's
    // global position to get the new top-left.
    WindowDrag::begin(this, dragOrigin, dragAllowed(dragOrigin, dragOrigin));
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragAllowed(dragOrigin, event->position())) {
        // For example, a press at (40, 10) and the pointer at (500, 300) on screen put the
        // top-left at (460, 290).
        WindowDrag::follow(this, event->globalPosition().toPoint() - dragOrigin);
        // It opens again where the user left it.
        dragged = true;
    }
}

void SkinnedDialog::paintEvent(QPaintEvent *)
{
    // Nothing is drawn here: the window's background brush shows the picture, and RefreshOnPaint
    // only reloads it.
    if (refresh == RefreshOnPaint)
        applySkin();
}
