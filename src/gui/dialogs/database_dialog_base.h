// The controls and rules that the New and Edit Database dialogs share: the layout, the "+" folder
// buttons, the schedule box, the digit filter of "Every" and the conversion between the controls and
// a DatabaseForm. The two dialogs differ only in what they open with and in what their Ok does.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>

#include "indexing/database_form.h"
#include "indexing/disk_inventory.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace quelstor::gui {

class DatabaseDialogBase : public QDialog {
  Q_OBJECT

 public:
  // The references must outlive the dialog; the main window owns all three for the program's life.
  DatabaseDialogBase(const DiskInventory& inventory, const TableWords& words, QWidget* parent = nullptr);

  // Lowered when the dialog opens and when Ok starts, raised when Ok has changed the registry; read
  // after exec().
  bool registryChanged() const { return registry_changed_; }
  // The per-database options: Edit opens with those given here (set before exec()); after an Ok that
  // changed the registry, the ones the user chose, to be written to the options file with the row.
  const DatabaseSwitches& Switches() const { return switches_; }
  void SetSwitches(const DatabaseSwitches& switches) { switches_ = switches; }

  // Puts the current texts of the UI text table onto the controls and the caption.
  void ApplyTexts();

  // The values of the controls, and the other way round.
  DatabaseForm Form() const;
  void SetForm(const DatabaseForm& form);

  // Stand-ins for the platform dialogs, replaceable so that tests need no user. The chooser returns
  // the chosen folder, or the empty text when cancelled.
  std::function<QString()> chooseFolder;
  std::function<void(const QString& message)> showError;
  // Asked when folders of the form do not exist now (an unplugged disk, a typo): true saves all the
  // same. A question box unless replaced.
  std::function<bool(const QString& message)> confirmMissing;

  // What Ok does before the engine takes the form: a title or folder holding a line break or another
  // control character is refused with a message, and so is a ticked schedule whose Every is empty,
  // 0 or beyond the calendar (EveryFault); relative folders are made absolute against the
  // folder the program was started in and "~" is expanded, in the memos too, so the user sees what is
  // stored; folders that do not exist now are named and the user decides. False when Ok must stop
  // there (nothing is saved, the dialog stays open).
  bool PrepareForm(DatabaseForm& form);

  // Handlers.
  virtual void FormShow() = 0;
  virtual void BitBtnOkClick() = 0;
  void SpeedButtonIncFolderClick();
  void SpeedButtonExcFolderClick();
  void CheckBoxScheduledUpdatesChange();
  // The thumbnailers box can be changed only while previews are kept.
  void CheckBoxPreviewsChange();
  // The age is asked only while "index when connected" is ticked.
  void CheckBoxOnConnectChange();
  // True when the key is to be dropped: "Every" takes only digits and backspace.
  bool EditTimeEveryKeyPress(const QKeyEvent& event) const;
  void BitBtnCancelClick();

  QLabel* LabelDBTitle;
  QLineEdit* EditDBTitle;
  QLabel* LabelInclFolder;
  QPlainTextEdit* MemoInclFolder;
  QPushButton* SpeedButtonIncFolder;
  QLabel* LabelExclFolder;
  QPlainTextEdit* MemoExclFolder;
  QPushButton* SpeedButtonExcFolder;
  QCheckBox* CheckBoxScheduledUpdates;
  QLabel* LabelEvery;
  QLineEdit* EditTimeEvery;
  QComboBox* ComboBoxTimeEvery;
  QLabel* LabelStart;
  QDateEdit* DateTimePickerStartDate;
  QTimeEdit* DateTimePickerStartTime;
  // The per-database options, kept in the options file beside the registry.
  QCheckBox* CheckBoxPreviews;
  QCheckBox* CheckBoxThumbnailers;  // other files through the desktop's thumbnailers
  QCheckBox* CheckBoxHashes;
  QCheckBox* CheckBoxOnConnect;
  QLineEdit* EditOnConnectAge;
  QComboBox* ComboBoxOnConnectAge;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnOk;

 protected:
  virtual const char* CaptionKey() const = 0;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  const DiskInventory& inventory_;
  const TableWords& words_;
  const UiText& texts_;
  bool registry_changed_ = false;
  DatabaseSwitches switches_;

 private:
  void BuildControls();
  void LayOutControls();
  void AddFolderTo(QPlainTextEdit* memo);

  // The pickers edit only the date of the start date and only the time of the start time; the other
  // half of each stored moment is kept, so an Edit that leaves them alone stores what it read.
  QTime start_date_time_of_day_{0, 0};
  QDate start_time_date_{1970, 1, 1};
};

}  // namespace quelstor::gui
