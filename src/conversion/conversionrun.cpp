/*
 * Keeps the state of one run over the list's rows and decides each step from what it is fed.
 * start() copies the rows and clears the run. Each tick() takes fresh rows and waits while the
 * transcoder runs, or picks the next checked row, or ends the run. feed() hands the job's error
 * text to the parser, keeps what it reports and returns the bars. jobFinished(),
 * jobFailedToStart() and stop() end the running job; endJob() records each status word in
 * m_endedAs. Those status words decide which rows are unchecked at the end and which rows count
 * toward the total.
 */
#include "conversionrun.h"

#include <algorithm>

#include "conversion/timetext.h"
#include "filelist/filerow.h"

namespace {

// Its arguments are, in order, the overall percent, the elapsed time and the remaining time.
const QString kProgressLine =
    QStringLiteral("Total progress:  %1%     Elapsed Time:  %2     Remaining Time:  %3");
const QString kLogFileEnded = QStringLiteral("small");
const QString kLogDecodeError = QStringLiteral("BIG Error while decoding stream");
const QString kLogWriteFailed = QStringLiteral("BIG Operation not permitted");

// The overall bar shows 100 only when the run is over.
constexpr int kRunningPercentMax = 99;
// Longer than any job: a row's trim length is an int.
constexpr double kMaxReadingSeconds = 2147483647.0;

} // namespace

ConversionRun::ConversionRun(RunClock::NowFunction now) : m_clock(std::move(now)) {}

// With no checked row, nothing is changed and no run begins. An empty entry in m_endedAs means
// that row's job has not ended in this run.
bool ConversionRun::start(const QVector<RunRow> &rows) {
    const bool anyChecked =
        std::any_of(rows.cbegin(), rows.cend(), [](const RunRow &row) { return row.checked; });
    if (!anyChecked)
        return false;

    m_rows = rows;
    m_endedAs = QVector<QString>(rows.size());
    m_active = true;
    m_jobNumber = 0;
    m_running = -1;
    m_doneSeconds = 0;
    forgetJobText();
    m_clock.start();
    return true;
}

TickDecision ConversionRun::tick(bool transcoderRunning, const QVector<RunRow> &rows) {
    TickDecision decision;
    if (!m_active)
        return decision;
    refreshRows(rows);
    if (transcoderRunning) {
        // Never judged by its bar: a transcoder that has written its summary
        // may still be finishing the file, and only its exit says how it went.
        decision.action = TickDecision::Action::Wait;
        return decision;
    }

    // A row still marked running while no transcoder runs had its process end without
    // jobFinished() being called. It ends as an error and is handed back in vanishedJob, so its
    // row can still be marked.
    if (m_running >= 0)
        decision.vanishedJob = endJob(FileRow::kStatusError);

    // The checked flags were just refreshed, so a row unchecked before its turn is passed over
    // here.
    while (m_jobNumber < m_rows.size() && !m_rows.at(m_jobNumber).checked)
        ++m_jobNumber;

    if (m_jobNumber >= m_rows.size()) {
        // Only rows that ended "finished" are unchecked: with rows 0 finished, 1 error and 2
        // finished, rowsToUncheck is {0, 2}.
        decision.action = TickDecision::Action::Finish;
        for (int row = 0; row < m_endedAs.size(); ++row) {
            if (m_endedAs.at(row) == FileRow::kStatusFinished)
                decision.rowsToUncheck << row;
        }
        m_active = false;
        m_jobNumber = 0;
        m_doneSeconds = 0;
        m_currentSeconds = 0;
        m_clock.stop();
        return decision;
    }

    decision.action = TickDecision::Action::Launch;
    decision.row = m_jobNumber;
    // Out-of-range rows give -1 from rowSeconds(), so they count as unknown too.
    decision.indeterminate = rowSeconds(m_jobNumber) <= 0;
    // The row becomes the running one, and the next tick's search begins after it.
    m_running = m_jobNumber++;
    forgetJobText();
    return decision;
}

ProgressUpdate ConversionRun::feed(const QByteArray &standardError) {
    if (!m_active || m_running < 0)
        return progress();

    const ProgressReport report = m_parser.feed(standardError);
    // The verdict and the lack keep the latest report, while the write failure and the shortage
    // keep the first one seen.
    if (!report.verdict.isEmpty())
        m_verdict = report.verdict;
    if (m_writeFailure.isEmpty())
        m_writeFailure = report.writeFailure;
    if (m_shortage.isEmpty())
        m_shortage = report.shortage;
    if (!report.lack.isEmpty())
        m_lack = report.lack;
    QStringList log;
    if (report.hasTime) {
        // The bar stops at the job's length anyway; a reading far past it
        // must not overflow the cast to whole seconds.
        m_currentSeconds = static_cast<qint64>(std::min(report.seconds, kMaxReadingSeconds));
    }
    if (report.fileEnded && !m_summarySeen) {
        m_summarySeen = true;
        log << kLogFileEnded;
    }
    if (report.decodeError) {
        m_jobFailed = true;
        log << kLogDecodeError;
    }
    if (report.writeFailed) {
        m_jobFailed = true;
        log << kLogWriteFailed;
    }

    ProgressUpdate update = progress();
    update.writeFailed = report.writeFailed;
    update.diskFull = report.diskFull;
    update.shortage = !report.shortage.isEmpty();
    update.savedAs = report.savedAs;
    update.logLines = log;
    return update;
}

// Worked example: 300 s done, a 200 s job at 50 s and a total of 1000 s give rowPercent 25 and
// totalPercent 35. With 70 s elapsed, the remaining time is 70000 × 650 / 350 = 130000 ms, shown
// as 130 s.
ProgressUpdate ConversionRun::progress() const {
    ProgressUpdate update;
    if (!m_active)
        return update;

    update.row = m_running;
    qint64 workedSeconds = m_doneSeconds;
    if (m_running >= 0) {
        const qint64 length = rowSeconds(m_running);
        if (length > 0) {
            // Once the summary is seen, the job counts as whole, even if its last reading fell
            // short.
            const qint64 current = m_summarySeen ? length : std::min(m_currentSeconds, length);
            update.rowPercent = static_cast<int>(current * 100 / length);
            workedSeconds += current;
        } else if (m_summarySeen) {
            update.rowPercent = 100;
        }
    }

    const qint64 total = totalSeconds();
    // With no known length at all, totalPercent stays -1 and totalLine stays empty.
    if (total <= 0)
        return update;
    workedSeconds = std::min(workedSeconds, total);
    update.totalPercent =
        static_cast<int>(std::min<qint64>(kRunningPercentMax, workedSeconds * 100 / total));

    // Remaining time from the share done so far, on working time only.
    const qint64 elapsed = m_clock.elapsedMs();
    const double remainingMs =
        workedSeconds <= 0
            ? 0.0
            : double(elapsed) * double(total - workedSeconds) / double(workedSeconds);
    update.totalLine = kProgressLine.arg(update.totalPercent)
                           .arg(formatDuration(elapsed / 1000))
                           .arg(formatDuration(static_cast<qint64>(remainingMs / 1000.0)));
    return update;
}

JobEnd ConversionRun::jobFinished(int exitCode, bool crashed) {
    if (!m_active || m_running < 0)
        return {};
    // The last line may have come without its line break.
    const ProgressReport last = m_parser.flush();
    if (last.decodeError || last.writeFailed)
        m_jobFailed = true;
    if (!last.verdict.isEmpty())
        m_verdict = last.verdict;
    if (m_writeFailure.isEmpty())
        m_writeFailure = last.writeFailure;
    if (m_shortage.isEmpty())
        m_shortage = last.shortage;
    if (!last.lack.isEmpty())
        m_lack = last.lack;
    // Success needs all three: no crash, exit code 0, and no failure reported in the text.
    const bool succeeded = !crashed && exitCode == 0 && !m_jobFailed;
    return endJob(succeeded ? FileRow::kStatusFinished : FileRow::kStatusError);
}

JobEnd ConversionRun::jobFailedToStart() {
    if (!m_active || m_running < 0)
        return {};
    return endJob(FileRow::kStatusError);
}

// The running row's status is not written to m_endedAs, and its seconds are not added to the done
// total. m_stopReason outlives the run, so stopReason() can still answer after it.
JobEnd ConversionRun::stop(StopReason reason) {
    if (!m_active)
        return {};
    m_stopReason = reason;
    JobEnd end;
    if (m_running >= 0) {
        end.row = m_running;
        // Both DiskFull and Shortage count as refusals, so the row ends as an error instead of
        // "stopped".
        const bool refused = reason != StopReason::User;
        end.statusWord = refused ? FileRow::kStatusError : FileRow::kStatusStopped;
        end.picture = FileRow::statusPicture(end.statusWord);
        // Stopped at the drive's or the machine's refusal: the transcoder's
        // verdict would come only once it has ended, so the row shows what it
        // passed on of it.
        if (refused)
            end.reason = withNote(failureReason());
    }
    m_active = false;
    m_running = -1;
    m_doneSeconds = 0;
    m_currentSeconds = 0;
    m_parser.reset();
    m_clock.stop();
    return end;
}

// The given reason replaces the whole old reason, note included. m_endedAs changes only while the
// run is active, which keeps the row checked when the run finishes.
JobEnd ConversionRun::outputMissing(const JobEnd &finished, const QString &reason) {
    JobEnd end = finished;
    end.statusWord = FileRow::kStatusError;
    end.picture = FileRow::statusPicture(end.statusWord);
    end.reason = reason;
    if (m_active && end.row >= 0 && end.row < m_endedAs.size())
        m_endedAs[end.row] = end.statusWord;
    return end;
}

ConversionRun::StopReason ConversionRun::stopReason() const {
    return m_stopReason;
}

void ConversionRun::noteForJob(const QString &note) {
    if (m_active && m_running >= 0)
        m_note = note;
}

// A note "changed" with the reason "no audio" gives "changed no audio".
QString ConversionRun::withNote(const QString &reason) const {
    if (m_note.isEmpty())
        return reason;
    return reason.isEmpty() ? m_note : m_note + QLatin1Char(' ') + reason;
}

void ConversionRun::pause() {
    m_clock.pause();
}

void ConversionRun::resume() {
    m_clock.resume();
}

bool ConversionRun::isActive() const {
    return m_active;
}

bool ConversionRun::isPaused() const {
    // A paused clock does not make this true once the run has ended.
    return m_active && m_clock.isPaused();
}

int ConversionRun::runningRow() const {
    return m_running;
}

// Example: A has 100 s and finished, B has 200 s and runs, C has 300 s and is checked ahead, D has
// 400 s and is unchecked ahead. The total is 600. Unknown lengths add 0.
qint64 ConversionRun::totalSeconds() const {
    // The rows this run has converted or is converting, and the checked rows
    // still ahead; a row unchecked before its turn drops out of the total.
    qint64 total = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool taken = !m_endedAs.value(row).isEmpty() || row == m_running;
        const bool ahead = row >= m_jobNumber && m_rows.at(row).checked;
        if (taken || ahead)
            total += std::max<qint64>(0, m_rows.at(row).seconds);
    }
    return total;
}

qint64 ConversionRun::elapsedMs() const {
    return m_clock.elapsedMs();
}

// A stopped job's reason is only the note, if there is one. The row's full length is added to the
// done total even when the job failed.
JobEnd ConversionRun::endJob(const QString &statusWord) {
    JobEnd end;
    end.row = m_running;
    end.statusWord = statusWord;
    end.picture = FileRow::statusPicture(statusWord);
    if (statusWord == FileRow::kStatusError)
        end.reason = failureReason();
    else if (statusWord == FileRow::kStatusFinished)
        end.reason = m_lack;
    end.reason = withNote(end.reason);

    m_doneSeconds += std::max<qint64>(0, rowSeconds(m_running));
    if (m_running < m_endedAs.size())
        m_endedAs[m_running] = statusWord;
    m_running = -1;
    forgetJobText();
    return end;
}

void ConversionRun::forgetJobText() {
    m_currentSeconds = 0;
    m_summarySeen = false;
    m_jobFailed = false;
    m_verdict.clear();
    m_writeFailure.clear();
    m_shortage.clear();
    m_lack.clear();
    m_note.clear();
    m_parser.reset();
}

// When none of the three is known, the result is empty.
QString ConversionRun::failureReason() const {
    // The machine's shortage names the cause that the transcoder's last
    // word (ffmpeg's exit code) only follows from.
    if (!m_shortage.isEmpty())
        return m_shortage;
    return m_verdict.isEmpty() ? m_writeFailure : m_verdict;
}

void ConversionRun::refreshRows(const QVector<RunRow> &rows) {
    // m_endedAs grows with the list but never shrinks, so statuses already recorded are kept.
    m_rows = rows;
    if (m_endedAs.size() < rows.size())
        m_endedAs.resize(rows.size());
}

qint64 ConversionRun::rowSeconds(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).seconds : -1;
}
