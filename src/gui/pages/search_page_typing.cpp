// Search as you type: the search text's changes, once the typing pauses, replace the search under
// way with one for the new text. The run goes on its own thread while the window thread turns the
// event loop, so the keys reach the box at once; a new text stops the run, which ends at its next
// check (within 20 ms), and the new search starts after it, never inside it.
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "core/text_util.h"
#include "kit/qt_text.h"
#include "pages/search_page.h"

namespace quelstor::gui {

void SearchPage::ConnectTyping() {
  typing_pause_ = new QTimer(this);
  typing_pause_->setObjectName("TimerTypingPause");
  typing_pause_->setSingleShot(true);
  typing_pause_->setInterval(kTypingPauseMs);
  connect(typing_pause_, &QTimer::timeout, this, &SearchPage::StartTypedSearch);
  // Only the user's changes: the program's own (the prompt, a language) search nothing.
  connect(ComboTypeYourSearch->lineEdit(), &QLineEdit::textEdited, this, &SearchPage::SearchTextTyped);
  connect(ComboTypeYourSearch, &QComboBox::activated, this, &SearchPage::SearchTextTyped);
}

void SearchPage::SetSearchAsYouType(bool on) {
  as_you_type_ = on;
  if (!on) {
    typing_pause_->stop();
    typed_search_waiting_ = false;
  }
}

void SearchPage::SearchTextTyped() {
  if (as_you_type_) typing_pause_->start();  // a change within the pause starts the pause again
}

void SearchPage::StartTypedSearch() {
  if (!as_you_type_) return;
  if (run_.search || search_on_stack_) {
    // The run under way searches an older text: it is stopped, and the search of the text in the box
    // starts once it has unwound (BitBtnSearchClick sees the flag on its way out).
    typed_search_waiting_ = true;
    StopSearchRun();
    return;
  }
  // A box emptied (or back to its prompt) searches nothing; the last results stay.
  if (TrimSpace(U8(ComboTypeYourSearch->currentText())).empty() || ShowsPrompt()) return;
  BitBtnSearchClick();
}

}  // namespace quelstor::gui
