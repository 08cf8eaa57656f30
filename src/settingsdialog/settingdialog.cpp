/*
 * Runs the per-file settings dialog: it shows one file row's saved category, profile and option
 * indexes in its combo boxes and writes each change back into that row's SettingsIndexList as soon
 * as it is made. Choosing a category cascades to the profile, the profile loads its file through
 * ProfileLoader and then rewrites every field index, and choosing a codec may refill the boxes
 * that depend on it through OptionBoxes::followCodec. loadFromItem must come before any editing,
 * since with no current row writeEntry does nothing, and it keeps the row's list for reject to put
 * back. OK first commits text typed into the size and bitrate boxes, then accepts.
 */
#include "settingdialog.h"

#include "ui_settingdialog.h"

#include <QComboBox>
#include <QTreeWidgetItem>

#include "filelist/filerow.h"
#include "platform/platform.h"
#include "profiles/codectables.h"
#include "profiles/optionboxes.h"
#include "profiles/profilecatalogue.h"
#include "profiles/profileloader.h"
#include "widgets/typedoptionguard.h"

namespace {

// Entries of the aspect box for profiles with video; audio-only profiles show it empty.
const QStringList kAspectItems = {QStringLiteral("default"), QStringLiteral("4:3"),
                                  QStringLiteral("16:9")};

} // namespace

settingDialog::settingDialog(QWidget *parent)
    : SkinnedDialog(QStringLiteral("skins/default/settingsback.png"), ApplyOnce, parent)
    , ui(new Ui::settingDialog) {
    ui->setupUi(this);
    // The slot is an ordinary private method, so it is tied to textActivated here rather than by
    // its name.
    connect(ui->ProfileDevice, &QComboBox::textActivated, this,
            &settingDialog::on_ProfileDevice_activated);
    setWindowTitle(QStringLiteral("Settings"));
    // The dialog's own push buttons stand in for the button box.
    ui->buttonBoxOKCANCEL->hide();
    // The size rule reads the video codec box at the time a text is checked, so the codec chosen
    // then decides what is allowed.
    sizeGuard = new TypedOptionGuard(ui->VSize, [this](const QString &typed) {
        return OptionRules::typedVideoSize(typed, ui->Vcodec->currentText());
    });
    bitrateGuard = new TypedOptionGuard(ui->VBitrate, OptionRules::typedVideoBitrate);
    // Once is enough: the picture never changes while the program runs.
    applySkin();
    // Category 0 and its profiles are on show before any row is loaded.
    initDeviceList();
}

settingDialog::~settingDialog() {
    delete ui;
}

QTreeWidgetItem *settingDialog::item() const {
    return currentRow;
}

// An entry that maps to no box, or an index outside the box's entries, gives an empty text.
QString settingDialog::optionText(int entry, int index) const {
    const QComboBox *box = comboFor(entry);
    return box && index >= 0 && index < box->count() ? box->itemText(index) : QString();
}

// Maps a SettingsIndexList position to its box; any other value gives nullptr, which optionText
// checks.
QComboBox *settingDialog::comboFor(int entry) const {
    switch (entry) {
    case FileRow::DeviceIndex:
        return ui->ProfileDevice;
    case FileRow::ProfileIndex:
        return ui->ProfileDetails;
    case FileRow::VcodecIndex:
        return ui->Vcodec;
    case FileRow::VSizeIndex:
        return ui->VSize;
    case FileRow::VBitrateIndex:
        return ui->VBitrate;
    case FileRow::VframeRateIndex:
        return ui->VframeRate;
    case FileRow::VaspectIndex:
        return ui->Vaspect;
    case FileRow::AcodecIndex:
        return ui->Acodec;
    case FileRow::ASamplerateIndex:
        return ui->ASamplerate;
    case FileRow::ABitrateIndex:
        return ui->ABitrate;
    case FileRow::AChannelsIndex:
        return ui->AChannels;
    default:
        return nullptr;
    }
}

// Does nothing before loadFromItem has set a row; entry is expected to be a FileRow position below
// SettingsIndexCount, the size a short list is padded to.
void settingDialog::writeEntry(int entry, int index) {
    if (!currentRow)
        return;
    SettingsIndexList indexes = FileRow::settingsIndexes(currentRow);
    // Every row is built with all eleven entries; a shorter list is made
    // whole rather than indexed past its end.
    while (indexes.size() < FileRow::SettingsIndexCount)
        indexes << QStringLiteral("-1");
    // Indexes are stored as decimal text; an empty box's index of -1 is stored as -1.
    indexes[entry] = QString::number(index);
    FileRow::setSettingsIndexes(currentRow, indexes);
}

// ---------------------------------------------------------------------------
// Buttons

void settingDialog::on_pushButtonOk_clicked() {
    // A refused text keeps the dialog open, its message on show.
    if (!commitTypedText(ui->VSize, sizeGuard, &settingDialog::on_VSize_activated) ||
        !commitTypedText(ui->VBitrate, bitrateGuard, &settingDialog::on_VBitrate_activated))
        return;
    // The row keeps the indexes written while editing; only reject puts the old list back.
    accept();
}

void settingDialog::on_pushButtonCancel_clicked() {
    reject();
}

void settingDialog::reject() {
    // Cancel, the close button and Escape all end here.
    if (currentRow)
        FileRow::setSettingsIndexes(currentRow, indexesBefore);
    SkinnedDialog::reject();
}

void settingDialog::on_closeButton_clicked() {
    close();
}

// Nothing to commit when the box takes no typing or is disabled, as are the video boxes of an
// audio-only profile.
bool settingDialog::commitTypedText(QComboBox *box, TypedOptionGuard *guard,
                                    void (settingDialog::*slot)(int)) {
    if (!box->isEditable() || !box->isEnabled())
        return true;
    // The guard checks first, so a refused text is neither added to the box nor written into the
    // row.
    if (!guard->checkTyped())
        return false;
    const QString typed = box->currentText();
    // An empty text, or one equal to the current entry, leaves the box and the row as they are.
    if (typed.isEmpty() || typed == box->itemText(box->currentIndex()))
        return true;
    // What QComboBox itself does on Enter: an equal entry is chosen, any
    // other text becomes a new last entry.
    int index = box->findText(typed, Qt::MatchFixedString);
    // MatchFixedString compares without regard to case, so a text differing from an entry only in
    // case selects that entry instead of adding another.
    if (index < 0) {
        box->addItem(typed);
        index = box->count() - 1;
    }
    // The slot then writes the new index into the row, as activation by Enter would.
    box->setCurrentIndex(index);
    (this->*slot)(index);
    return true;
}

// ---------------------------------------------------------------------------
// Field slots: each writes its index into the row at once.

void settingDialog::on_AChannels_activated(int index) {
    writeEntry(FileRow::AChannelsIndex, index);
}

void settingDialog::on_ABitrate_activated(int index) {
    writeEntry(FileRow::ABitrateIndex, index);
}

void settingDialog::on_ASamplerate_activated(int index) {
    writeEntry(FileRow::ASamplerateIndex, index);
}

void settingDialog::on_Acodec_activated(int index) {
    writeEntry(FileRow::AcodecIndex, index);
    // When the new codec's lists replaced the three boxes' contents, their new current indexes are
    // written too, so the row keeps no indexes into the old lists.
    if (followAudioCodec()) {
        on_ASamplerate_activated(ui->ASamplerate->currentIndex());
        on_ABitrate_activated(ui->ABitrate->currentIndex());
        on_AChannels_activated(ui->AChannels->currentIndex());
    }
}

void settingDialog::on_Vaspect_activated(int index) {
    writeEntry(FileRow::VaspectIndex, index);
}

void settingDialog::on_VframeRate_activated(int index) {
    writeEntry(FileRow::VframeRateIndex, index);
}

void settingDialog::on_VBitrate_activated(int index) {
    writeEntry(FileRow::VBitrateIndex, index);
}

void settingDialog::on_VSize_activated(int index) {
    writeEntry(FileRow::VSizeIndex, index);
}

void settingDialog::on_Vcodec_activated(int index) {
    writeEntry(FileRow::VcodecIndex, index);
    // As for audio: refilled boxes have their new indexes written.
    if (followVideoCodec()) {
        on_VSize_activated(ui->VSize->currentIndex());
        on_VBitrate_activated(ui->VBitrate->currentIndex());
        on_VframeRate_activated(ui->VframeRate->currentIndex());
    }
    // Xvid takes the source's own shape here, as in the main window.
    if (!CodecTables::forcedAspect(ui->Vcodec->currentText()).isEmpty()) {
        // Setting the index does not emit activated, so the slot is called by hand to write it
        // into the row.
        ui->Vaspect->setCurrentIndex(CodecTables::kForcedAspectIndex);
        on_Vaspect_activated(CodecTables::kForcedAspectIndex);
    }
}

// videoCodecIndex tells followCodec which codec's lists are on show; loadProfileFile sets it after
// each successful load.
bool settingDialog::followVideoCodec() {
    return OptionBoxes::followCodec(Platform::installDir(), profileFile,
                                    ProfileLoader::CodecKind::Video, ui->Vcodec, videoCodecIndex,
                                    {ui->VSize, ui->VBitrate, ui->VframeRate});
}

bool settingDialog::followAudioCodec() {
    return OptionBoxes::followCodec(Platform::installDir(), profileFile,
                                    ProfileLoader::CodecKind::Audio, ui->Acodec, audioCodecIndex,
                                    {ui->ASamplerate, ui->ABitrate, ui->AChannels});
}

// ---------------------------------------------------------------------------
// Device and profile choice

void settingDialog::initDeviceList() {
    // The profile box starts with category 0's list, matching the category box's first entry.
    ui->ProfileDevice->addItems(ProfileCatalogue::deviceCategoryList());
    ui->ProfileDetails->addItems(ProfileCatalogue::descriptions(0));
}

void settingDialog::on_ProfileDevice_activated(const QString &category) {
    // A text that is not one of the catalogue's categories leaves the profile box as it is.
    const int chosen = ProfileCatalogue::categoryIndex(category);
    if (chosen >= 0) {
        OptionBoxes::show(ui->ProfileDetails, ProfileCatalogue::descriptions(chosen), 0);
    }
    writeEntry(FileRow::DeviceIndex, ui->ProfileDevice->currentIndex());
    // The cascade loads the first profile of the new category and rewrites every field index.
    on_ProfileDetails_activated(ui->ProfileDetails->currentIndex());
}

void settingDialog::on_ProfileDetails_activated(int index) {
    const int category = ui->ProfileDevice->currentIndex();
    // A pair the catalogue does not know loads nothing, and profileFile and the boxes keep the
    // last profile's contents.
    if (const auto profile = ProfileCatalogue::entry(category, index)) {
        profileFile = profile->fileName;
        loadProfileFile(profileFile);
    }

    const QList<QWidget *> videoBoxes = {ui->Vaspect, ui->VBitrate, ui->Vcodec, ui->VframeRate,
                                         ui->VSize};
    // For an audio-only category the aspect box is emptied and all five video boxes are disabled.
    const bool withVideo = !ProfileCatalogue::isAudioOnly(category);
    OptionBoxes::show(ui->Vaspect, withVideo ? kAspectItems : QStringList(), 0);
    for (QWidget *box : videoBoxes)
        box->setEnabled(withVideo);

    // Every field index is then rewritten from the boxes' current entries, which the newly loaded
    // file has set to its defaults.
    writeEntry(FileRow::ProfileIndex, ui->ProfileDetails->currentIndex());

    // Vcodec goes last so that its Xvid rule has the final word on the aspect.
    on_AChannels_activated(ui->AChannels->currentIndex());
    on_ABitrate_activated(ui->ABitrate->currentIndex());
    on_ASamplerate_activated(ui->ASamplerate->currentIndex());
    on_Acodec_activated(ui->Acodec->currentIndex());
    on_Vaspect_activated(ui->Vaspect->currentIndex());
    on_VframeRate_activated(ui->VframeRate->currentIndex());
    on_VBitrate_activated(ui->VBitrate->currentIndex());
    on_VSize_activated(ui->VSize->currentIndex());
    on_Vcodec_activated(ui->Vcodec->currentIndex());
}

void settingDialog::loadProfileFile(QString fileName) {
    // The one reader and selection rules that the main window uses too, so
    // that a row's indexes name the same entries in both windows.
    const ProfileSelection selection = ProfileLoader::load(Platform::installDir(), fileName);
    // The boxes are filled even when loading failed, the selection then holding default-built
    // fills.
    OptionBoxes::fill(ui->Vcodec, selection.vcodec);
    OptionBoxes::fill(ui->VSize, selection.vsize);
    OptionBoxes::fill(ui->VBitrate, selection.vbitrate);
    OptionBoxes::fill(ui->VframeRate, selection.vframeRate);
    OptionBoxes::fill(ui->Acodec, selection.acodec);
    OptionBoxes::fill(ui->ASamplerate, selection.asamplerate);
    OptionBoxes::fill(ui->ABitrate, selection.abitrate);
    OptionBoxes::fill(ui->AChannels, selection.achannels);
    // Codec indexes change only on a successful load, so the follow checks keep comparing against
    // the last file that was read.
    if (!selection.loaded)
        return;
    videoCodecIndex = ui->Vcodec->currentIndex();
    audioCodecIndex = ui->Acodec->currentIndex();
}

// ---------------------------------------------------------------------------
// Loading a row

void settingDialog::loadFromItem(QTreeWidgetItem *row) {
    // A null row leaves the previous row current.
    if (!row)
        return;
    currentRow = row;
    // Kept unpadded, so reject restores the row's list exactly as found.
    indexesBefore = FileRow::settingsIndexes(row);
    SettingsIndexList saved = indexesBefore;
    while (saved.size() < FileRow::SettingsIndexCount)
        saved << QStringLiteral("-1");
    // toInt turns text that is not a number into 0.
    auto savedIndex = [&saved](int entry) { return saved.at(entry).toInt(); };

    // The row's category with its own profile on show at once: the
    // category's first profile, shown on the way, would fill every box once
    // more, and each box tell a screen reader of it. Only a row whose profile
    // names none of the category's has the boxes filled from the first one.
    ui->ProfileDevice->setCurrentIndex(savedIndex(FileRow::DeviceIndex));
    // The category is looked up by the box's text, as on_ProfileDevice_activated does.
    const int category = ProfileCatalogue::categoryIndex(ui->ProfileDevice->currentText());
    const int profile = savedIndex(FileRow::ProfileIndex);
    const bool ownProfile =
        ProfileCatalogue::entry(ui->ProfileDevice->currentIndex(), profile).has_value();
    if (category >= 0)
        OptionBoxes::show(ui->ProfileDetails, ProfileCatalogue::descriptions(category),
                          ownProfile ? profile : 0);
    writeEntry(FileRow::DeviceIndex, ui->ProfileDevice->currentIndex());
    // Only a profile unknown to the category goes through the first profile, which loads that file
    // and rewrites every field.
    if (!ownProfile)
        on_ProfileDetails_activated(ui->ProfileDetails->currentIndex());

    // Choosing the saved profile loads its file; the saved field indexes are then chosen over its
    // defaults.
    ui->ProfileDetails->setCurrentIndex(profile);
    on_ProfileDetails_activated(profile);

    using FieldSlot = void (settingDialog::*)(int);
    // Vcodec and Acodec come before their option boxes: a codec with other lists refills them, and
    // the saved indexes must be chosen in the refilled lists. Vaspect follows Vcodec, so the row's
    // saved aspect replaces any aspect that Vcodec's rule forced.
    const struct {
        int entry;
        FieldSlot slot;
    } fields[] = {
        {FileRow::VcodecIndex, &settingDialog::on_Vcodec_activated},
        {FileRow::VSizeIndex, &settingDialog::on_VSize_activated},
        {FileRow::VBitrateIndex, &settingDialog::on_VBitrate_activated},
        {FileRow::VframeRateIndex, &settingDialog::on_VframeRate_activated},
        {FileRow::VaspectIndex, &settingDialog::on_Vaspect_activated},
        {FileRow::AcodecIndex, &settingDialog::on_Acodec_activated},
        {FileRow::ASamplerateIndex, &settingDialog::on_ASamplerate_activated},
        {FileRow::ABitrateIndex, &settingDialog::on_ABitrate_activated},
        {FileRow::AChannelsIndex, &settingDialog::on_AChannels_activated},
    };
    for (const auto &field : fields) {
        const int index = savedIndex(field.entry);
        // Typed entries go back into the box before the saved index is chosen; otherwise an index
        // beyond the profile's entries would name no entry.
        if (field.entry == FileRow::VSizeIndex)
            restoreTypedEntries(ui->VSize, FileRow::optionItems(row, FileRow::VSizeItems), index);
        else if (field.entry == FileRow::VBitrateIndex)
            restoreTypedEntries(ui->VBitrate, FileRow::optionItems(row, FileRow::VBitrateItems),
                                index);
        OptionBoxes::choose(comboFor(field.entry), index);
        (this->*field.slot)(index);
    }
}

void settingDialog::restoreTypedEntries(QComboBox *box, const QStringList &rowItems,
                                        int savedIndex) {
    // Nothing to add when the saved index is already an entry of the box or lies beyond the row's
    // items. Past this test rowItems is longer than the box, so the prefix check below stays in
    // range.
    if (savedIndex < box->count() || savedIndex >= rowItems.size())
        return;
    // Only entries that extend this very profile list were typed for the row.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) != rowItems.at(i))
            return;
    }
    // Example: a box with three profile entries, row items holding a fourth typed entry and saved
    // index 3 get that fourth entry appended.
    box->addItems(rowItems.mid(box->count()));
}
