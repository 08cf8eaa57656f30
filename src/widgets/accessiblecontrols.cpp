#include "accessiblecontrols.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

namespace {

const char kReadAsPercent[] = "quilloraReadAsPercent";
constexpr double kPercent = 100.0;

// What labels a list box that has no label on show: the box's accessible
// name, which a reader then says before the value as it says a label's text.
class BoxCaption : public QAccessibleInterface {
public:
    explicit BoxCaption(QComboBox *box) : box(box) {}

    bool isValid() const override { return !box.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return box ? box->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override {
        return box ? QAccessible::queryAccessibleInterface(box) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && box ? box->accessibleName() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        if (!box || !(match & QAccessible::Labelled))
            return {};
        return {{QAccessible::queryAccessibleInterface(box), QAccessible::Labelled}};
    }

private:
    QPointer<QComboBox> box;
};

// Qt's own list box interface as Qt gives it on Linux, where a reader takes
// a box's name for its value: that name is what it says as the box gets the
// focus, and Qt tells each change of the value with the new name. What the
// box is comes from what labels it: the label whose buddy it is, or else a
// caption of its accessible name. A box with no entry is named by that
// label. The list of entries is its first child, an editable box's line its
// second.
class LabelledComboBox : public QAccessibleWidget {
public:
    explicit LabelledComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    ~LabelledComboBox() override {
        if (captionId)
            QAccessible::deleteAccessibleInterface(captionId);
    }

    QComboBox *box() const { return static_cast<QComboBox *>(object()); }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override {
        QObject *child = nullptr;
        if (index == 0) {
            child = box()->view();
        } else if (index == 1 && box()->isEditable()) {
            child = box()->lineEdit();
            nameLine();
        }
        return child ? QAccessible::queryAccessibleInterface(child) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // The box is its line's focus proxy, so the line never has the focus
    // itself; a reader still wants to hear it.
    QAccessibleInterface *focusChild() const override {
        return box()->isEditable() ? child(1) : nullptr;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return value();
        if (kind == QAccessible::Name && !value().isEmpty())
            return value();
        return QAccessibleWidget::text(kind);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label) || box()->accessibleName().isEmpty())
            return found;
        for (const auto &relation : found) {
            if (relation.second & QAccessible::Label)
                return found;
        }
        if (!captionId)
            captionId = QAccessible::registerAccessibleInterface(new BoxCaption(box()));
        found.append({QAccessible::accessibleInterface(captionId), QAccessible::Label});
        return found;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view() && box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &name) override {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (box()->view() && box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString value() const {
        return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    }

    // What is typed there is the box's value: the line is named by the
    // box's label. Every naming tells a reader the name changed, and a
    // reader asks for the line on each look at the box: it is named only
    // when the name differs.
    void nameLine() const {
        const QString name = QAccessibleWidget::text(QAccessible::Name);
        if (box()->lineEdit()->accessibleName() != name)
            box()->lineEdit()->setAccessibleName(name);
    }

    // Made when a reader first asks what labels the box; the cache owns it.
    mutable QAccessible::Id captionId = 0;
};

class PercentSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PercentSlider(QSlider *slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    QSlider *slider() const { return static_cast<QSlider *>(object()); }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        return QString::number(percent()) + QLatin1Char('%');
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant &value) override {
        const int span = slider()->maximum() - slider()->minimum();
        slider()->setValue(slider()->minimum() + qRound(value.toDouble() * span / kPercent));
    }
    QVariant maximumValue() const override { return int(kPercent); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int percent() const {
        const int span = slider()->maximum() - slider()->minimum();
        return span <= 0 ? 0 : qRound((slider()->value() - slider()->minimum()) * kPercent / span);
    }
};

// Qt's own dialogs name their boxes in their own way, which a reader knows.
bool inQtDialog(const QWidget *widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QFileDialog *>(widget) ||
            qobject_cast<const QColorDialog *>(widget) ||
            qobject_cast<const QFontDialog *>(widget) || qobject_cast<const QInputDialog *>(widget))
            return true;
    }
    return false;
}

// Its role is the one readers speak as it shows; its name its text.
class NoticeInterface : public QAccessibleWidget {
public:
    explicit NoticeInterface(QLabel *notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<QLabel *>(object())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QComboBox") && !inQtDialog(static_cast<QWidget *>(object)))
        return new LabelledComboBox(static_cast<QComboBox *>(object));
    if (className == QLatin1String("QSlider") && object->property(kReadAsPercent).toBool())
        return new PercentSlider(static_cast<QSlider *>(object));
    if (className == QLatin1String("ReaderNotice"))
        return new NoticeInterface(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

namespace AccessibleControls {

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void readAsPercent(QSlider *slider) {
    slider->setProperty(kReadAsPercent, true);
    // One that Qt made before, as the slider was set up, makes way for ours.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(slider);
    if (made && !dynamic_cast<PercentSlider *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace AccessibleControls
