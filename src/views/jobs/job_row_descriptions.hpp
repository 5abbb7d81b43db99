#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "history/completed_job_record.hpp"
#include "history/job_ink_cost_summary.hpp"
#include "views/kit/color_role.hpp"

namespace tintwell::views::jobs {

// Everything one row of the Jobs tab shows, folded and unfolded.
struct JobRowDescription {
  QString taskID;  // the row's identity
  QString title;
  Tint titleColor;
  QString endTime;
  QString subtitle;
  Tint subtitleColor{ColorRole::secondaryText};
  QString inkText;
  QString costText;
  // Unfolded: the per-ink breakdown (with the estimate line below it when the ink is Studio's
  // estimate), or the note on why there is none.
  bool hasBreakdown = false;
  QString breakdownText;
  bool showsEstimateNote = false;
  QString missingInkNote;

  bool operator==(const JobRowDescription&) const = default;
};

inline const QString studioInkEstimateText = QStringLiteral("Studio ink estimate");

// Shown in place of the list when no job is listed.
QString jobsEmptyText();

// "NOZZLE_CHECK" in any letter case.
bool isNozzleCheck(const CompletedJobRecord& job);
bool isCancelled(const CompletedJobRecord& job);

// The positions in `jobs` of the jobs to list, in list order: all of them, or all but the
// nozzle checks (a job without a processing mode stays).
std::vector<std::size_t> visibleJobs(const CompletedJobList& jobs, bool hidingNozzleChecks);

// "FINISHED" becomes "Finished": each blank-separated word with its first letter upper case
// and the rest lower case.
QString capitalizedWords(const QString& text);

// The row's texts; `summary` is the job's ink and cost summary at the current prices.
QString jobSubtitle(const CompletedJobRecord& job);
bool rowHasInk(const CompletedJobRecord& job, const JobInkCostSummary& summary);
QString jobInkText(const CompletedJobRecord& job, const JobInkCostSummary& summary);
QString jobCostText(const CompletedJobRecord& job, const JobInkCostSummary& summary);
QString jobBreakdownText(const CompletedJobRecord& job, const JobInkCostSummary& summary);
QString missingInkNote(const CompletedJobRecord& job);

JobRowDescription describeJobRow(const CompletedJobRecord& job, const InkPriceTable& prices);

}  // namespace tintwell::views::jobs
