/*
 * Fills the media-information dialog from a row's list of entries. Sizes in MB become text cut to
 * hundredths, in MB or GB, and frame rates get their unit. The skinned dialog can be dragged from
 * its title strip or from its right edge.
 */
#include "videoinfo.h"

#include "ui_videoinfo.h"

#include <cmath>

#include "filelist/filerow.h"
#include "widgets/windowdrag.h"

namespace {

// Tested on the cut value: 999.999 shows as "999.99MB", while 1000 shows as "0.97GB" (1000 / 1024
// = 0.976…, cut).
constexpr double kShowAsGigabytes = 1000.0;
constexpr double kMegabytesPerGigabyte = 1024.0;
// Sizes are cut to two decimals; the guard keeps 8.2 × 100 from landing on
// 819.999... and losing a hundredth to binary rounding.
constexpr double kRoundingGuard = 1e-7;

double truncatedToHundredths(double value)
{
    // The guard takes the value's sign, so -8.2 is cut to -8.2 as well and not to -8.19.
    return std::trunc(value * 100.0 + std::copysign(kRoundingGuard, value)) / 100.0;
}

// A frame rate is shown with its unit. A file without one (sound only, an
// audio output) shows none, not the last file's or the form's.
void setFrameRate(QLabel *label, const QString &rate)
{
    label->setText(rate.isEmpty() ? QString() : rate + QStringLiteral("fps"));
}

} // namespace

videoInfo::videoInfo(QWidget *parent)
    : SkinnedDialog(QStringLiteral("skins/default/videoinfo.png"), RefreshOnPaint, parent)
    , ui(new Ui::videoInfo)
{
    ui->setupUi(this);
    applySkin();
}

videoInfo::~videoInfo()
{
    delete ui;
}

QString videoInfo::sizeText(const QString &megabytes)
{
    // A file of unknown length has no size to tell, which is not 0 MB.
    if (megabytes.trimmed().isEmpty())
        return QString();
    bool ok = false;
    // Text that is not a number, or an infinite one, shows as "0MB".
    double size = megabytes.toDouble(&ok);
    if (!ok || !std::isfinite(size))
        size = 0.0;
    const double shown = truncatedToHundredths(size);
    if (shown < kShowAsGigabytes)
        return QString::number(shown, 'g', 6) + QStringLiteral("MB");
    return QString::number(truncatedToHundredths(shown / kMegabytesPerGigabyte), 'g', 6)
           + QStringLiteral("GB");
}

void videoInfo::setInfo(const QStringList &info)
{
    using namespace FileRow;
    // Entries past the list's end keep their labels' earlier text.
    const auto has = [&info](int entry) { return entry < info.size(); };

    if (has(InputFormat))
        ui->labelInputFileFormat->setText(info.at(InputFormat));
    if (has(InputSize))
        ui->labelInputFileResolution->setText(info.at(InputSize));
    if (has(InputVideoCodec))
        ui->labelInputVideoCodec->setText(info.at(InputVideoCodec));
    if (has(InputAudioCodec))
        ui->labelInputAudioCodec->setText(info.at(InputAudioCodec));
    if (has(InputFrameRate))
        setFrameRate(ui->labelInputVideoFrame, info.at(InputFrameRate));
    if (has(InputFileMB))
        ui->labelInputFileSize->setText(sizeText(info.at(InputFileMB)));
    if (has(OutputFormat))
        ui->labelOutputFileFormat->setText(info.at(OutputFormat));
    if (has(OutputSize))
        ui->labelOutputFileResolution->setText(info.at(OutputSize));
    if (has(OutputVideoCodec))
        ui->labelOutputVideoCodec->setText(info.at(OutputVideoCodec));
    if (has(OutputAudioCodec)) {
        const QString codec = info.at(OutputAudioCodec);
        // The encoder's name is shown as the format it makes.
        ui->labelOutputAudioCodec->setText(codec == QLatin1String("libmp3lame")
                                               ? QStringLiteral("mp3")
                                               : codec);
    }
    if (has(OutputFrameRate))
        setFrameRate(ui->labelOutputVideoFrame, info.at(OutputFrameRate));
    if (has(EstimatedMB))
        ui->labelOutputFileSize->setText(sizeText(info.at(EstimatedMB)));
}

bool videoInfo::dragAllowed(QPoint origin, QPointF pointer) const
{
    // The area right of kRightDragEdge drags as well as the title strip.
    return WindowDrag::titleStripDrags(origin) || pointer.x() > kRightDragEdge;
}

// Both close controls only close the dialog, which the main window reuses.
void videoInfo::on_closeButton_clicked()
{
    close();
}

void videoInfo::on_closePushButton_clicked()
{
    close();
}
