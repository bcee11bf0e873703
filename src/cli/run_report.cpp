#include "run_report.h"

#include <ostream>

#include "text_table.h"

namespace quelstor::cli {

int PrintRunReport(Context& ctx, const std::vector<TDatabaseEntry>& rows, const IndexRunReport& report) {
  int rc = kExitOk;
  for (const DatabaseOutcome& o : report.databases) {
    if (o.row >= rows.size()) continue;
    const TDatabaseEntry& row = rows[o.row];
    ctx.out << TsvEscape(row.NameDatabase) << '\t' << row.Status << '\t' << row.TotalItems << '\t'
            << row.TimeIndex << '\n';
    if (o.error) {
      ctx.err << "qel: " << row.NameDatabase << ": " << o.error->message << "\n";
      rc = kExitFailure;
    } else if (o.type_status == status_code::kDifferentDisk || o.type_status == status_code::kPathNotFound) {
      if (rc == kExitOk) rc = kExitNotFound;
    }
  }
  for (const Error& e : report.registry_errors) {
    ctx.err << "qel: " << e.message << "\n";
    rc = kExitFailure;
  }
  if (report.stopped) ctx.err << "qel: stopped\n";
  return rc;
}

}  // namespace quelstor::cli
