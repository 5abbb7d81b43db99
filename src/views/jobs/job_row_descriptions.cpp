/*
 * Turns one completed job and the current ink prices into the finished texts and colours of its
 * row. describeJobRow builds a single ink and cost summary and hands it to the text functions, so
 * the ink, cost and breakdown texts rest on the same numbers. The ink and cost texts ask rowHasInk
 * whether there is anything to show, while the choice between breakdown and note depends on the
 * summary having lines. visibleJobs works apart from this and picks which jobs get a row.
 */
#include "views/jobs/job_row_descriptions.hpp"

#include <QStringList>
#include <string_view>

#include "base/number_text.hpp"
#include "base/unicode_text.hpp"
#include "printer/snapshot_display.hpp"
#include "views/kit/display_text.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::jobs {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");
const QString estimatePrefix = QStringLiteral("est. ");

QString fixed3(double value) {
  return fromUtf8(formatFixed(value, 3));
}

QString duration(std::optional<std::int64_t> seconds) {
  return fromUtf8(formatDuration(seconds));
}

}  // namespace

QString jobsEmptyText() {
  return QStringLiteral(
      "Finished, failed, and cancelled jobs appear here from the printer or from Settings "
      "\u2192 Import logs.");
}

bool isNozzleCheck(const CompletedJobRecord& job) {
  return job.processingMode && isUppercased(*job.processingMode, "NOZZLE_CHECK");
}

bool isCancelled(const CompletedJobRecord& job) {
  return isUppercased(job.status, "CANCELLED");
}

std::vector<std::size_t> visibleJobs(const CompletedJobList& jobs, bool hidingNozzleChecks) {
  // Positions, not copies: they fit only the list passed in and are stale once it changes.
  std::vector<std::size_t> shown;
  shown.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (hidingNozzleChecks && isNozzleCheck(jobs[i])) continue;
    shown.push_back(i);
  }
  return shown;
}

// Only a blank starts a new word, so "NOZZLE_CHECK" becomes "Nozzle_check". The first character of
// a word uses up the capital even when it is no letter: "3D PRINT" becomes "3d Print".
QString capitalizedWords(const QString& text) {
  QString result = text.toLower();
  bool wordStart = true;
  for (qsizetype i = 0; i < result.size(); ++i) {
    const QChar c = result.at(i);
    if (c == u' ') {
      wordStart = true;
    } else if (wordStart) {
      result[i] = c.toUpper();
      wordStart = false;
    }
  }
  return result;
}

QString jobSubtitle(const CompletedJobRecord& job) {
  // The status always leads, even when empty: the separator after it is kept then.
  QStringList parts{capitalizedWords(fromUtf8(job.status))};
  const QString time = duration(job.processingTime);
  // A time that reads as the absent placeholder is left out rather than joined in.
  if (time != absentText()) parts << time;
  if (const auto mode = processingModeLabel(job.processingMode)) parts << fromUtf8(*mode);
  return parts.join(separator);
}

bool rowHasInk(const CompletedJobRecord& job, const JobInkCostSummary& summary) {
  if (summary.totalMilliliters > 0) return true;
  for (const InkUsageLine& line : summary.lines) {
    // Print and clean volumes count together, so a job that only used ink for cleaning still has
    // ink.
    if (line.printMicroliters + line.cleanMicroliters > 0) return true;
  }
  // The record has the last word, so a job can count as having ink although the summary adds up to
  // zero.
  return job.hasInkData();
}

QString jobInkText(const CompletedJobRecord& job, const JobInkCostSummary& summary) {
  if (rowHasInk(job, summary)) {
    const QString ml = fixed3(summary.totalMilliliters) + QStringLiteral(" ml");
    return job.inkIsEstimate ? estimatePrefix + ml : ml;
  }
  // Without ink, an estimate of at least one second stands in for the volume; a shorter or absent
  // one leaves the placeholder.
  if (job.estimateTime && *job.estimateTime >= 1) {
    return estimatePrefix + duration(job.estimateTime);
  }
  return absentText();
}

QString jobCostText(const CompletedJobRecord& job, const JobInkCostSummary& summary) {
  if (!rowHasInk(job, summary)) {
    return job.estimateTime ? QStringLiteral("no ink log") : absentText();
  }
  // Tests whether a total exists, not its size: a total of zero is still shown as a price.
  if (!summary.totalCost) return job.inkIsEstimate ? QStringLiteral("est. ink") : absentText();
  QString cost = QStringLiteral("$") + fixed3(*summary.totalCost);
  // The prefix goes before the dollar sign: an estimated, partial total of 1.5 reads "est. $1.500
  // partial".
  if (job.inkIsEstimate) cost.prepend(estimatePrefix);
  if (summary.isPartial) cost += QStringLiteral(" partial");
  return cost;
}

QString jobBreakdownText(const CompletedJobRecord& job, const JobInkCostSummary& summary) {
  QStringList parts;
  for (const InkUsageLine& line : summary.lines) {
    // The first three characters are cut whatever they are; a key of three or fewer leaves the
    // name empty, and the part then starts with the blank.
    const std::string_view key = rawValue(line.key);
    // "UV-C" reads "C".
    QString part = fromUtf8(key.size() > 3 ? key.substr(3) : std::string_view{});
    part += u' ';
    // Microlitres to millilitres: "UV-C" with 2000 printed and 1000 cleaned reads "C
    // 2.000+1.000clean".
    part += fixed3(line.printMicroliters / 1000);
    if (line.cleanMicroliters > 0) {
      part += u'+';
      part += fixed3(line.cleanMicroliters / 1000);
      part += QStringLiteral("clean");
    }
    parts << part;
  }
  const QString text = parts.join(separator);
  // The prefix stands once before the whole list, not before each ink.
  return job.inkIsEstimate ? estimatePrefix + text : text;
}

QString missingInkNote(const CompletedJobRecord& job) {
  // Comes first, so a nozzle check gets this note whatever its time estimate is.
  if (isNozzleCheck(job)) {
    return QStringLiteral(
        "Nozzle check run from xTool Studio. The printer does not report which head or any "
        "ink usage for it.");
  }
  // The same one-second limit as in jobInkText, so the note names a time just when the ink text
  // can show one.
  if (!job.estimateTime || *job.estimateTime < 1) {
    return QStringLiteral("Ink usage has not arrived for this job yet.");
  }
  return QStringLiteral("No ink volume in this Studio log. Time estimate ") +
         duration(job.estimateTime) + u'.';
}

JobRowDescription describeJobRow(const CompletedJobRecord& job, const InkPriceTable& prices) {
  const JobInkCostSummary summary(job.inkUsedUl, job.cleanInkUsedUl, prices);
  const bool cancelled = isCancelled(job);
  JobRowDescription row;
  row.taskID = fromUtf8(job.taskID);
  // Needs row.taskID already set, since a job without a name is titled by its id.
  row.title = job.name.empty() ? row.taskID : fromUtf8(job.name);
  row.titleColor = cancelled ? Tint{ColorRole::critical} : Tint{ColorRole::primaryText};
  // The finish time wins; the creation time is used only when there is none.
  const auto ended = job.finishTime ? job.finishTime : job.createdAt;
  row.endTime = ended ? fromUtf8(timestampFormatter().string(*ended)) : absentText();
  row.subtitle = jobSubtitle(job);
  row.subtitleColor = cancelled ? Tint{ColorRole::critical, 0.85} : Tint{ColorRole::secondaryText};
  row.inkText = jobInkText(job, summary);
  row.costText = jobCostText(job, summary);
  row.hasBreakdown = !summary.lines.empty();
  // Only one side is filled; the other keeps its defaults, so row comparisons see no leftover
  // text.
  if (row.hasBreakdown) {
    row.breakdownText = jobBreakdownText(job, summary);
    row.showsEstimateNote = job.inkIsEstimate;
  } else {
    row.missingInkNote = missingInkNote(job);
  }
  return row;
}

}  // namespace tintwell::views::jobs
