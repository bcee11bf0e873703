// The wording drawn from the UI text table: status words, Yes/No, the folder word, and numbers and
// moments by a DisplayFormat. qel uses it as it is (the C library's locale); the window derives from it
// and writes moments with the desktop's locale.
#pragma once

#include "core/display_format.h"
#include "core/shown_text.h"
#include "shell/ui_text.h"

namespace quelstor {

// The UI text key of a status code's word ("01" -> "vCap4000"); empty for an unknown code.
std::string_view StatusKey(std::string_view code);

class TableWords : public ShownText {
 public:
  // `texts` must outlive the object; a language change reaches every word asked for afterwards.
  explicit TableWords(const UiText& texts, DisplayFormat fmt = {}) : texts_(texts), fmt_(std::move(fmt)) {}

  std::string StatusWord(std::string_view code) const override;
  std::string ScheduledWord(bool scheduled) const override;
  std::string FolderWord() const override;
  std::string Size(int64_t bytes) const override;
  std::string Count(int64_t count) const override;
  std::string Moment(int64_t local_seconds) const override;

  const UiText& texts() const { return texts_; }
  const DisplayFormat& format() const { return fmt_; }
  void set_format(DisplayFormat fmt) { fmt_ = std::move(fmt); }

 private:
  const UiText& texts_;
  DisplayFormat fmt_;
};

}  // namespace quelstor
