// Ok of a database dialog with an empty title or no included folder does nothing else: it puts the
// focus into the first empty box, so that the user sees what is missing.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include "indexing/database_form.h"

namespace quelstor::gui {

inline void FocusMissing(const DatabaseForm& form, QLineEdit* title, QPlainTextEdit* include) {
  if (form.title.empty())
    title->setFocus(Qt::OtherFocusReason);
  else if (form.include_text.empty())
    include->setFocus(Qt::OtherFocusReason);
}

}  // namespace quelstor::gui
