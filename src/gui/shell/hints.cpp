/*
 * Shows a hint for the control under the mouse. InstallHints puts one HintTracker on the main
 * window and its widgets; the tracker turns each enter or leave into a named control with
 * ControlOf, looks up its key with HintKeyOf, and sends the text to the main window's SetHint. The
 * text is fetched at that moment, so a hint shown after a language change is in the new language.
 */
#include "shell/hints.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "kit/qt_text.h"
#include "main_window.h"

namespace quelstor::gui {

namespace {

struct Hint {
  const char* control;
  const char* key;  // "": the control clears the panel
};

// Searched from the top by objectName, so a renamed control loses its hint without any error.
// Several controls may share one key, as the two size units do.
constexpr Hint kHints[] = {
    {"ComboTypeYourSearch", "vHlp0060"},
    {"CheckTypeSearch", "vHlp0070"},
    {"BitBtnSearch", "vHlp0100"},
    {"CheckDate", "vHlp0110"},
    {"DateTimePicker01", "vHlp0112"},
    {"DateTimePicker02", "vHlp0114"},
    {"CheckSize", "vHlp0120"},
    {"EditSize01", "vHlp0122"},
    {"EditSize02", "vHlp0124"},
    {"ComboSize01", "vHlp0126"},
    {"ComboSize02", "vHlp0126"},
    {"CheckText", "vHlp0300"},
    {"ComboTypeYourContent", "vHlp0310"},
    {"CheckWhole", "vHlp0320"},
    {"CheckCase", "vHlp0330"},
    {"PanelWinMacLinux", "vHlp0400"},
    {"VSTSearchDB", "vHlp0400"},
    {"BitBtnAllDB", "vHlp0450"},
    {"BitBtnNoneDB", "vHlp0460"},
    {"BitBtnInverDB", "vHlp0470"},
    {"VSTSelectFilesINFO", "vHlp0550"},
    {"PanelFoundFiles", "vHlp0600"},
    {"PanelSelectedFiles", "vHlp0610"},
    {"PanelSizeFiles", "vHlp0620"},
    {"PanelTimeFiles", "vHlp0630"},
    {"PanelProgressFiles", "vHlp0640"},
    {"CheckBoxPreview", "vHlp0700"},
    {"PanelPreview", "vHlp0710"},
    {"ComboEncode", "vHlp0720"},
    {"PanelCortina", "vHlp0800"},
    {"ViewerGraphics", "vHlp0800"},
    {"PanelHelpInfo", "vHlp0900"},
    {"ProgressBarSearch", "vHlp0910"},
    {"ProgressBarIndex", "vHlp0920"},
    {"BitBtnAllFiles", "vHlp4200"},
    {"BitBtnNoneFiles", "vHlp4210"},
    {"BitBtnOpenFiles", "vHlp4220"},
    {"BitBtnClipboardFiles", "vHlp4230"},
    {"BitBtnCopyFiles", "vHlp4240"},
    {"BitBtnMoveFiles", "vHlp4250"},
    {"BitBtnDeleteFiles", "vHlp4260"},
    {"BitBtnExportFiles", "vHlp4270"},
    {"BitBtnNewDB", "vHlp1000"},
    {"BitBtnEditDB", "vHlp1010"},
    {"BitBtnDeleteDB", "vHlp1020"},
    {"BitBtnImportDB", "vHlp1030"},
    {"BitBtnExportDB", "vHlp1040"},
    {"BitBtnIndexDB", "vHlp1050"},
    {"VSTIndexDB", "vHlp1100"},
    {"PanelIndexedDB", "vHlp1200"},
    {"PanelFileDB", "vHlp1210"},
    {"PanelTimeDB", "vHlp1220"},
    {"PanelDatabaseDB", "vHlp1230"},
    {"CheckBoxTreeView", "vHlp1300"},
    {"PanelDBTree", "vHlp1310"},
    {"ProgressBarTreeView", "vHlp1320"},
    {"TreeViewDB", "vHlp1330"},
    {"VSTreeView", "vHlp1400"},
    {"StaticTextSetup", "vHlp0040"},
    {"StaticTextAbout", "vHlp0050"},
    {"QELMain", ""},
    {"PanelMain", ""},
    {"PageControl1", ""},
    {"Panel37", ""},
    {"Panel38", ""},
    {"PanelMainSearch", ""},
    {"PanelButtonSearch", ""},
    {"PanelTypeSearch", ""},
    {"PanelContent", ""},
    {"PanelButtonIndex", ""},
};

// The control a widget belongs to: itself when it has a name of its own, else its nearest ancestor
// that has (Qt names its inner parts "qt_...").
QWidget* ControlOf(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) return w;
  }
  return nullptr;
}

class HintTracker : public QObject {
 public:
  explicit HintTracker(TQELMain& main) : QObject(&main), main_(main) {}

  // Returns false throughout, so the tracker only watches and the widgets still get their events.
  // The window is compared on each event because a dialog can be a child of the main window and
  // yet a window of its own.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != &main_) return false;
    if (event->type() == QEvent::Enter) {
      entered_since_leave_ = true;
      Show(ControlOf(w));
    } else if (event->type() == QEvent::Leave) {
      QWidget* control = ControlOf(w);
      if (control && control->objectName() == QLatin1String("PageControl1")) main_.SetHint(QString());
      // Qt enters no widget when the mouse goes back from a child to its parent: when nothing was
      // entered once the leave has been handled, the control under the mouse shows its hint.
      entered_since_leave_ = false;
      // The zero delay lets an Enter that belongs to the same mouse move arrive first. Going from
      // a button to the panel around it brings a Leave and no Enter, so the flag is still false
      // and the nearest ancestor under the mouse is shown. QPointer covers a widget deleted in the
      // meantime, and with the tracker as context the call is dropped if the tracker is gone.
      QTimer::singleShot(0, this, [this, left = QPointer<QWidget>(w)] {
        if (entered_since_leave_ || !left) return;
        for (QWidget* p = left->parentWidget(); p; p = p->parentWidget())
          if (p->testAttribute(Qt::WA_UnderMouse)) return Show(ControlOf(p));
      });
    }
    return false;
  }

 private:
  void Show(QWidget* control) {
    if (!control) return;
    // A named control that is not in the table leaves the present hint standing; its ancestors are
    // not tried. Only an empty key clears the panel.
    if (const auto key = HintKeyOf(control->objectName()))
      main_.SetHint(key->isEmpty() ? QString() : Q(main_.Texts().Text(key->toStdString())));
  }

  TQELMain& main_;
  bool entered_since_leave_ = false;
};

}  // namespace

std::optional<QString> HintKeyOf(const QString& control) {
  for (const Hint& h : kHints)
    if (control == QLatin1String(h.control)) return QString::fromLatin1(h.key);
  return std::nullopt;
}

void InstallHints(TQELMain& main) {
  auto* tracker = new HintTracker(main);
  main.installEventFilter(tracker);
  // Only widgets that exist now are covered, so this has to run after the pages are built. Widgets
  // inside child dialogs are passed over.
  for (QWidget* w : main.findChildren<QWidget*>())
    if (w->window() == &main) w->installEventFilter(tracker);
}

}  // namespace quelstor::gui
