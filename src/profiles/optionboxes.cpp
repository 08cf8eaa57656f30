#include "optionboxes.h"

#include <QComboBox>
#include <QLineEdit>

void OptionBoxes::fill(QComboBox *box, const ComboFill &choices) {
    show(box, choices.items, choices.current);
}

void OptionBoxes::show(QComboBox *box, const QStringList &items, int current) {
    const int wanted = current >= 0 && current < items.size() ? current : -1;
    // A box filled from empty would choose its first entry by itself on the
    // way to the wanted one; while it has a placeholder it waits.
    const QString placeholder = box->placeholderText();
    const bool holdChoice = box->count() == 0 && wanted > 0 && placeholder.isEmpty();
    if (holdChoice)
        box->setPlaceholderText(QStringLiteral(" "));
    // Entries added or removed before the chosen one would move it, and the
    // box would tell its value again: entries are added and removed at the
    // end only, and rewritten while they are not the chosen one.
    while (box->count() < items.size())
        box->addItem(items.at(box->count()));
    const int shown = box->currentIndex();
    for (int i = 0; i < items.size(); ++i) {
        if (i != shown && box->itemText(i) != items.at(i))
            box->setItemText(i, items.at(i));
    }
    choose(box, wanted);
    if (holdChoice)
        box->setPlaceholderText(placeholder);
    if (shown >= 0 && shown < items.size() && box->itemText(shown) != items.at(shown))
        box->setItemText(shown, items.at(shown));
    while (box->count() > items.size())
        box->removeItem(box->count() - 1);
}

void OptionBoxes::choose(QComboBox *box, int index) {
    const int wanted = index >= 0 && index < box->count() ? index : -1;
    const QString text = wanted >= 0 ? box->itemText(wanted) : QString();
    if (wanted != box->currentIndex() || (box->isEditable() && box->lineEdit()->text() != text))
        box->setCurrentIndex(wanted);
}

bool OptionBoxes::followCodec(const QString &installDir, const QString &profileFile,
                              ProfileLoader::CodecKind kind, const QComboBox *codecBox, int &shown,
                              const std::array<QComboBox *, 3> &dependents) {
    const int codec = codecBox->currentIndex();
    if (codec < 0 || codec == shown)
        return false;
    const std::optional<ProfileSelection> lists =
        ProfileLoader::codecChange(installDir, profileFile, kind, shown, codec);
    shown = codec;
    if (!lists)
        return false;
    const bool video = kind == ProfileLoader::CodecKind::Video;
    fill(dependents[0], video ? lists->vsize : lists->asamplerate);
    fill(dependents[1], video ? lists->vbitrate : lists->abitrate);
    fill(dependents[2], video ? lists->vframeRate : lists->achannels);
    return true;
}
