// Dialogs with a fixed border that still fit what they show. Each dialog has a size it was drawn
// at; a larger font, a longer caption in another language or a wider font family needs more room
// than that, and a fixed size would cut the texts. A fitted dialog is as large as its drawn size or
// as its layout needs at the current font and texts, whichever is larger in each direction, and the
// user still cannot resize it.
#pragma once

#include <QSize>

class QWidget;

namespace quelstor::gui {

// The size `dialog` takes now: `drawn`, grown to what its layout needs (a word-wrapped text taken at
// the width the dialog gets).
QSize FittedSize(const QWidget& dialog, QSize drawn);

// Fixes `dialog` at FittedSize now, and again whenever its font changes or it is about to be shown
// (a language applied while it was hidden changed its texts).
void KeepFitted(QWidget* dialog, QSize drawn);

}  // namespace quelstor::gui
