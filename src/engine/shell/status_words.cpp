/*
 * Rows of both grids get their status word replaced through one shared helper, which looks the
 * word up by the row's status code.
 */
#include "shell/status_words.h"

namespace quelstor {

namespace {
void Reword(std::string& word, std::string_view code, const UiText& texts) {
  if (word.empty()) return;
  const std::string_view key = StatusKey(code);
  // A code without a key keeps the old word instead of blanking it.
  if (!key.empty()) word = texts.Text(key);
}
}  // namespace

void RewordStatus(TDatabaseEntry& row, const UiText& texts) {
  Reword(row.Status, row.TypeStatus, texts);
  row.ScheduledText = texts.Text(row.TypeSheduled == "1" ? "vCap4120" : "vCap4110");
}

void RewordStatus(TSearchDatabaseRow& row, const UiText& texts) {
  Reword(row.Status, row.TypeStatus, texts);
}

}  // namespace quelstor
