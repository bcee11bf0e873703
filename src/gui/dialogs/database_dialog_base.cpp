/*
 * Builds the form in which a database's title, folders, schedule and indexing switches are edited,
 * and moves its values between the widgets and a DatabaseForm. The constructor creates the
 * controls, lays them out and brings the enabled states in line with the check boxes. SetForm then
 * fills the widgets, Form reads them back, and PrepareForm checks and normalizes such a form
 * before it is saved. The start date and start time are full timestamps of which the pickers show
 * one half each, so two members carry the hidden halves from SetForm to Form.
 */
#include "dialogs/database_dialog_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <initializer_list>

#include "core/unix_time.h"
#include "dialogs/chooser_folders.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/wall_clock.h"
#include "indexing/schedule_validity.h"

namespace quelstor::gui {
namespace {

constexpr int kClientWidth = 496;
constexpr int kClientHeight = 634;  // the folder memos keep their height beside the option boxes

QString Qs(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Without wrapping, one visible line is one folder, however long its path.
QPlainTextEdit* NewFolderMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab moves on to the next control instead of putting a tab character into a folder name.
  memo->setTabChangesFocus(true);
  return memo;
}

QPushButton* NewPlusButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton("+", parent);
  button->setObjectName(name);
  button->setFixedSize(26, 26);
  // A push button in a QDialog is auto-default unless told otherwise, and Enter in the title box
  // could then open the folder chooser.
  button->setAutoDefault(false);
  return button;
}

// Hands the widget back with its own type, so that it can be created, named and assigned in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Appends `folder` as a line of `memo` unless some line already equals it (whole line, case kept).
// A memo that ends with an empty line (as Edit fills it) takes the folder on that line.
bool AppendFolderLine(QPlainTextEdit* memo, const QString& folder) {
  // The comparison is exact, so "/data" and "/data/" count as two different lines.
  if (memo->toPlainText().split(QLatin1Char('\n')).contains(folder)) return false;
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  // With "/a" in the memo a new line is started for "/b"; with "/a" and an empty line after it,
  // "/b" goes on that empty line. Both end as "/a", "/b" with no gap.
  if (!cursor.block().text().isEmpty()) cursor.insertBlock();
  cursor.insertText(folder);
  // The text went in through a separate cursor; this puts the memo's visible cursor behind the
  // added folder.
  memo->setTextCursor(cursor);
  return true;
}

}  // namespace

DatabaseDialogBase::DatabaseDialogBase(const DiskInventory& inventory, const TableWords& words,
                                       QWidget* parent)
    : QDialog(parent), inventory_(inventory), words_(words), texts_(words.texts()) {
  // The three hooks start out with the real dialogs and can be replaced by other functions. Their
  // callers also accept an empty hook: no folder is chosen, an error is not shown though the form
  // is still refused, and missing folders are accepted without a question.
  chooseFolder = [this] {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString(), ChooserStartFolder(ChooserPurpose::kDatabaseFolder));
    // A cancelled chooser gives an empty text, which leaves the remembered folder alone and makes
    // AddFolderTo add nothing.
    RememberChoice(ChooserPurpose::kDatabaseFolder, folder);
    return folder;
  };
  showError = [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); };
  confirmMissing = [this](const QString& message) {
    // Only Yes counts as consent; closing the question in another way is a no.
    return QMessageBox::question(this, windowTitle(), message) == QMessageBox::Yes;
  };
  // The controls must exist before LayOutControls, which places the pointers set here.
  BuildControls();
  LayOutControls();
  KeepFitted(this, QSize(kClientWidth, kClientHeight));
  // The toggled signal fires only on a change, so boxes that start unticked would leave their
  // dependent fields enabled without these three calls.
  CheckBoxScheduledUpdatesChange();
  CheckBoxPreviewsChange();
  CheckBoxOnConnectChange();
}

void DatabaseDialogBase::BuildControls() {
  // The English captions given here stand until ApplyTexts replaces them.
  LabelDBTitle = Named(new QLabel("Database Title:", this), "LabelDBTitle");
  EditDBTitle = Named(new QLineEdit(this), "EditDBTitle");
  LabelInclFolder = Named(new QLabel("Include Folder:", this), "LabelInclFolder");
  MemoInclFolder = NewFolderMemo(this, "MemoInclFolder");
  SpeedButtonIncFolder = NewPlusButton(this, "SpeedButtonIncFolder");
  LabelExclFolder = Named(new QLabel("Exclude Folder:", this), "LabelExclFolder");
  MemoExclFolder = NewFolderMemo(this, "MemoExclFolder");
  SpeedButtonExcFolder = NewPlusButton(this, "SpeedButtonExcFolder");
  CheckBoxScheduledUpdates =
      Named(new QCheckBox("Scheduled Index Updates", this), "CheckBoxScheduledUpdates");
  LabelEvery = Named(new QLabel("Every:", this), "LabelEvery");
  EditTimeEvery = Named(new QLineEdit(this), "EditTimeEvery");
  ComboBoxTimeEvery = Named(new QComboBox(this), "ComboBoxTimeEvery");
  // The order matters: the position is what DatabaseForm stores as time_every, ApplyTexts renames
  // the items by position, and SetForm relies on 1 being the hour.
  ComboBoxTimeEvery->addItems({"Minute", "Hour", "Day", "Month"});
  ComboBoxTimeEvery->setEditable(false);
  LabelStart = Named(new QLabel("Start:", this), "LabelStart");
  DateTimePickerStartDate = Named(new QDateEdit(this), "DateTimePickerStartDate");
  DateTimePickerStartDate->setCalendarPopup(true);
  DateTimePickerStartTime = Named(new QTimeEdit(this), "DateTimePickerStartTime");
  DateTimePickerStartTime->setDisplayFormat("HH:mm:ss");
  // These boxes have no built-in caption of their own: they start with the text table's words.
  CheckBoxPreviews = Named(new QCheckBox(Qs(texts_.Text("vCap6100")), this), "CheckBoxPreviews");
  CheckBoxPreviews->setToolTip(Qs(texts_.Text("vHlp6100")));
  CheckBoxThumbnailers = Named(new QCheckBox(Qs(texts_.Text("vCap6300")), this), "CheckBoxThumbnailers");
  CheckBoxThumbnailers->setToolTip(Qs(texts_.Text("vHlp6300")));
  CheckBoxHashes = Named(new QCheckBox(Qs(texts_.Text("vCap6105")), this), "CheckBoxHashes");
  CheckBoxHashes->setToolTip(Qs(texts_.Text("vHlp6105")));
  CheckBoxOnConnect = Named(new QCheckBox(Qs(texts_.Text("vCap6110")), this), "CheckBoxOnConnect");
  CheckBoxOnConnect->setToolTip(Qs(texts_.Text("vHlp6110")));
  EditOnConnectAge = Named(new QLineEdit(this), "EditOnConnectAge");
  ComboBoxOnConnectAge = Named(new QComboBox(this), "ComboBoxOnConnectAge");
  // The first three units of the schedule's list, at the same positions; the position is handed to
  // AgeOfFields and set again from AgeFieldsOf.
  ComboBoxOnConnectAge->addItems({"Minute", "Hour", "Day"});
  ComboBoxOnConnectAge->setEditable(false);
  BitBtnCancel = Named(new QPushButton("Cancel", this), "BitBtnCancel");
  BitBtnOk = Named(new QPushButton("Ok", this), "BitBtnOk");
  // Enter in the title box must not confirm behind the user's back: only a click on Ok does.
  BitBtnCancel->setAutoDefault(false);
  BitBtnOk->setAutoDefault(false);

  // Typed keys go through EditTimeEveryKeyPress; the validator keeps out what arrives by paste or
  // drop, which never passes as a key press.
  EditTimeEvery->installEventFilter(this);
  // The pattern accepts an empty field and any number of digits; whether the amount makes sense
  // for a ticked schedule is decided in PrepareForm.
  EditTimeEvery->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditTimeEvery));
  // Nine digits at most, so the largest number that can be typed is 999999999, which still fits a
  // 32-bit int.
  EditOnConnectAge->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditOnConnectAge));

  connect(SpeedButtonIncFolder, &QPushButton::clicked, this, [this] { SpeedButtonIncFolderClick(); });
  connect(SpeedButtonExcFolder, &QPushButton::clicked, this, [this] { SpeedButtonExcFolderClick(); });
  // These slots also run when SetForm changes a box from code, but not when it sets the state the
  // box already has.
  connect(CheckBoxScheduledUpdates, &QCheckBox::toggled, this, [this] { CheckBoxScheduledUpdatesChange(); });
  connect(CheckBoxPreviews, &QCheckBox::toggled, this, [this] { CheckBoxPreviewsChange(); });
  connect(CheckBoxOnConnect, &QCheckBox::toggled, this, [this] { CheckBoxOnConnectChange(); });
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
}

void DatabaseDialogBase::LayOutControls() {
  auto* folders = new QGridLayout;
  folders->setHorizontalSpacing(6);
  folders->setVerticalSpacing(4);
  folders->addWidget(LabelDBTitle, 0, 0, 1, 2);
  folders->addWidget(EditDBTitle, 1, 0, 1, 2);
  folders->addItem(new QSpacerItem(0, 8), 2, 0);
  folders->addWidget(LabelInclFolder, 3, 0, 1, 2);
  folders->addWidget(MemoInclFolder, 4, 0);
  // Aligned to the top, the button stays beside the memo's first line instead of moving to the
  // middle as the memo grows.
  folders->addWidget(SpeedButtonIncFolder, 4, 1, Qt::AlignTop);
  folders->addItem(new QSpacerItem(0, 8), 5, 0);
  folders->addWidget(LabelExclFolder, 6, 0, 1, 2);
  folders->addWidget(MemoExclFolder, 7, 0);
  folders->addWidget(SpeedButtonExcFolder, 7, 1, Qt::AlignTop);
  // Rows 4 and 7 hold the two memos. With equal stretch they share the spare height of the dialog
  // evenly, while the labels and gaps keep theirs.
  folders->setRowStretch(4, 1);
  folders->setRowStretch(7, 1);

  auto* schedule = new QGridLayout;
  schedule->setContentsMargins(22, 0, 0, 0);
  schedule->setHorizontalSpacing(8);
  schedule->addWidget(LabelEvery, 0, 0);
  schedule->addWidget(EditTimeEvery, 0, 1);
  schedule->addWidget(ComboBoxTimeEvery, 0, 2);
  schedule->addWidget(LabelStart, 1, 0);
  schedule->addWidget(DateTimePickerStartDate, 1, 1);
  schedule->addWidget(DateTimePickerStartTime, 1, 2);
  // Column 3 is empty and takes the spare width, so the fields stay together on the left.
  schedule->setColumnStretch(3, 1);
  EditTimeEvery->setMinimumWidth(120);
  DateTimePickerStartDate->setMinimumWidth(120);
  ComboBoxTimeEvery->setMinimumWidth(110);
  DateTimePickerStartTime->setMinimumWidth(110);

  // The age goes below its box, indented as the schedule's fields are under theirs.
  auto* on_connect_age = new QHBoxLayout;
  on_connect_age->setContentsMargins(22, 0, 0, 0);
  on_connect_age->setSpacing(8);
  on_connect_age->addWidget(EditOnConnectAge);
  on_connect_age->addWidget(ComboBoxOnConnectAge);
  on_connect_age->addStretch(1);
  EditOnConnectAge->setMinimumWidth(120);
  ComboBoxOnConnectAge->setMinimumWidth(110);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnCancel);
  buttons->addWidget(BitBtnOk);
  BitBtnCancel->setMinimumWidth(90);
  BitBtnOk->setMinimumWidth(90);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(14, 12, 14, 12);
  // The only part of the page that stretches: a taller dialog gives its extra height to the folder
  // memos.
  page->addLayout(folders, 1);
  page->addSpacing(10);
  page->addWidget(CheckBoxScheduledUpdates);
  page->addLayout(schedule);
  page->addSpacing(10);
  page->addWidget(CheckBoxPreviews);
  // Under the previews box, indented: it widens what that box asks for.
  auto* thumbnailers = new QHBoxLayout;
  thumbnailers->setContentsMargins(22, 0, 0, 0);
  thumbnailers->addWidget(CheckBoxThumbnailers);
  page->addLayout(thumbnailers);
  page->addWidget(CheckBoxHashes);
  page->addWidget(CheckBoxOnConnect);
  page->addLayout(on_connect_age);
  page->addSpacing(12);
  page->addLayout(buttons);
}

// Changes wording only: combo box items are renamed in place, so the selected unit and the typed
// values survive the call.
void DatabaseDialogBase::ApplyTexts() {
  setWindowTitle(Qs(texts_.Text(CaptionKey())));
  LabelDBTitle->setText(Qs(texts_.Text("vCap3000")));
  LabelInclFolder->setText(Qs(texts_.Text("vCap3010")));
  LabelExclFolder->setText(Qs(texts_.Text("vCap3020")));
  CheckBoxScheduledUpdates->setText(Qs(texts_.Text("vCap3030")));
  LabelEvery->setText(Qs(texts_.Text("vCap3040")));
  LabelStart->setText(Qs(texts_.Text("vCap3050")));
  // Listed in the order in which BuildControls added the items; "vCap3070" at position 1 replaces
  // "Hour".
  const char* units[] = {"vCap3060", "vCap3070", "vCap3080", "vCap3090"};
  for (int i = 0; i < 4; ++i) ComboBoxTimeEvery->setItemText(i, Qs(texts_.Text(units[i])));
  CheckBoxPreviews->setText(Qs(texts_.Text("vCap6100")));
  CheckBoxPreviews->setToolTip(Qs(texts_.Text("vHlp6100")));
  CheckBoxThumbnailers->setText(Qs(texts_.Text("vCap6300")));
  CheckBoxThumbnailers->setToolTip(Qs(texts_.Text("vHlp6300")));
  CheckBoxHashes->setText(Qs(texts_.Text("vCap6105")));
  CheckBoxHashes->setToolTip(Qs(texts_.Text("vHlp6105")));
  CheckBoxOnConnect->setText(Qs(texts_.Text("vCap6110")));
  CheckBoxOnConnect->setToolTip(Qs(texts_.Text("vHlp6110")));
  // The same unit words as the schedule's.
  const char* age_units[] = {"vCap3060", "vCap3070", "vCap3080"};
  for (int i = 0; i < 3; ++i) ComboBoxOnConnectAge->setItemText(i, Qs(texts_.Text(age_units[i])));
  BitBtnCancel->setText(Qs(texts_.Text("vCap4130")));
  BitBtnOk->setText(Qs(texts_.Text("vCap4140")));
}

// Returns true when the caller may save `form`. The checks come before any rewriting, so a form
// they refuse leaves the memos as typed. The folder texts are normalized next, in `form` and on
// screen, and stay so even when the user then answers no to the question about missing folders.
bool DatabaseDialogBase::PrepareForm(DatabaseForm& form) {
  // A Status that tests true holds an error, hence the name.
  if (Status bad = ValidateFormText(form)) {
    if (showError) showError(tr("Nothing was saved: %1.").arg(Qs(bad->message)));
    return false;
  }
  // A ticked schedule that could never move on is refused here rather than skipped by every check.
  if (form.scheduled) {
    // The unit goes in as text, so position 2 (days) is passed as "2". An empty answer means that
    // the schedule can be used.
    const std::string fault = EveryFault(form.every, std::to_string(form.time_every), NowUnixSeconds());
    if (!fault.empty()) {
      if (showError) showError(tr("Nothing was saved: %1.").arg(Qs(fault)));
      EditTimeEvery->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  // A ticked "index when connected" needs an age it can compare with; an empty one is not "never".
  if (CheckBoxOnConnect->isChecked() &&
      !AgeOfFields(EditOnConnectAge->text().toStdString(), ComboBoxOnConnectAge->currentIndex())) {
    if (showError)
      showError(
          tr("Nothing was saved: the age after which a connected disk is indexed again must be a "
             "whole number (0: at every connection)."));
    EditOnConnectAge->setFocus(Qt::OtherFocusReason);
    return false;
  }
  const std::string base = QDir::currentPath().toStdString();
  const std::string home = QDir::homePath().toStdString();
  NormalizedFolders include = NormalizeFolderLines(form.include_text, base, home);
  NormalizedFolders exclude = NormalizeFolderLines(form.exclude_text, base, home);
  // Written back only when it differs, because setPlainText resets the memo's cursor and its undo
  // history.
  if (include.text != form.include_text) MemoInclFolder->setPlainText(Qs(include.text));
  if (exclude.text != form.exclude_text) MemoExclFolder->setPlainText(Qs(exclude.text));
  // The caller saves this form, so it must carry the same text that the memos now show.
  form.include_text = include.text;
  form.exclude_text = exclude.text;
  // Only missing include folders lead to the question; a missing exclude folder is not mentioned.
  if (include.missing.empty()) return true;
  QStringList names;
  for (const auto& m : include.missing) names << Qs(m);
  const QString message = tr("These folders do not exist now:\n\n%1\n\nSave the database all the same?")
                              .arg(names.join(QLatin1Char('\n')));
  return !confirmMissing || confirmMissing(message);
}

// Reads the widgets as they are, without judging them. Disabled schedule fields are read too, so
// their values are kept while the schedule is off.
DatabaseForm DatabaseDialogBase::Form() const {
  DatabaseForm form;
  form.title = EditDBTitle->text().toStdString();
  form.include_text = MemoInclFolder->toPlainText().toStdString();
  form.exclude_text = MemoExclFolder->toPlainText().toStdString();
  form.scheduled = CheckBoxScheduledUpdates->isChecked();
  form.every = EditTimeEvery->text().toStdString();
  form.time_every = ComboBoxTimeEvery->currentIndex();
  // The picker changes only the day. A start date loaded as Monday 14:30:00 and moved to Wednesday
  // comes back as Wednesday 14:30:00, and an untouched one keeps its time of day.
  form.start_date = WallClockSeconds(DateTimePickerStartDate->date(), start_date_time_of_day_);
  // The reverse of the line above: the time comes from the picker, the day from what SetForm
  // loaded.
  form.start_time = WallClockSeconds(start_time_date_, DateTimePickerStartTime->time());
  form.switches.previews = CheckBoxPreviews->isChecked();
  form.switches.thumbnailers = CheckBoxThumbnailers->isChecked();
  form.switches.hashes = CheckBoxHashes->isChecked();
  // An unticked box leaves on_connect empty, and so does an age that AgeOfFields cannot read. The
  // form alone cannot tell the two apart, which is why PrepareForm looks at the widgets.
  if (CheckBoxOnConnect->isChecked())
    form.switches.on_connect =
        AgeOfFields(EditOnConnectAge->text().toStdString(), ComboBoxOnConnectAge->currentIndex());
  return form;
}

// Overwrites every field, including the hidden halves of the two timestamps, so nothing of an
// earlier form shows through in what Form returns next.
void DatabaseDialogBase::SetForm(const DatabaseForm& form) {
  EditDBTitle->setText(Qs(form.title));
  MemoInclFolder->setPlainText(Qs(form.include_text));
  MemoExclFolder->setPlainText(Qs(form.exclude_text));
  CheckBoxScheduledUpdates->setChecked(form.scheduled);
  CheckBoxScheduledUpdatesChange();  // also when the box kept its state: the controls follow it
  // Text set from code is not held back by the validator, so a stored value with other characters
  // appears as it is.
  EditTimeEvery->setText(Qs(form.every));
  // A unit the list does not offer (a hand-edited registry) opens as hours rather than as no
  // selection, which Ok would store as "-1".
  const bool known_unit = form.time_every >= 0 && form.time_every < ComboBoxTimeEvery->count();
  // With four units, 3 is kept as it is, while 4 or -1 becomes 1.
  ComboBoxTimeEvery->setCurrentIndex(known_unit ? form.time_every : 1);
  const QDateTime date = WallClockDateTime(form.start_date);
  const QDateTime time = WallClockDateTime(form.start_time);
  DateTimePickerStartDate->setDate(date.date());
  // The time of day has no place in a date picker; Form joins it to the chosen date again.
  start_date_time_of_day_ = date.time();
  DateTimePickerStartTime->setTime(time.time());
  start_time_date_ = time.date();
  CheckBoxPreviews->setChecked(form.switches.previews);
  CheckBoxThumbnailers->setChecked(form.switches.thumbnailers);
  CheckBoxPreviewsChange();
  CheckBoxHashes->setChecked(form.switches.hashes);
  CheckBoxOnConnect->setChecked(form.switches.on_connect.has_value());
  // Off, the age shows the one a tick would start from: a day.
  const OnConnectAgeFields age = AgeFieldsOf(form.switches.on_connect.value_or(DefaultOnConnectAge()));
  EditOnConnectAge->setText(Qs(age.number));
  ComboBoxOnConnectAge->setCurrentIndex(age.unit);
  CheckBoxOnConnectChange();
}

// The folder also becomes the title, but only when it was really added and the title is still
// empty: "/data/photos" gives "/data/photos;". A folder already listed changes neither. The focus
// goes to the memo in any case, also after a cancelled chooser.
void DatabaseDialogBase::AddFolderTo(QPlainTextEdit* memo) {
  const QString folder = chooseFolder ? chooseFolder() : QString();
  if (!folder.isEmpty() && AppendFolderLine(memo, folder) && EditDBTitle->text().isEmpty()) {
    EditDBTitle->setText(folder + QLatin1Char(';'));
  }
  memo->setFocus();
}

void DatabaseDialogBase::SpeedButtonIncFolderClick() {
  AddFolderTo(MemoInclFolder);
}

void DatabaseDialogBase::SpeedButtonExcFolderClick() {
  AddFolderTo(MemoExclFolder);
}

void DatabaseDialogBase::CheckBoxScheduledUpdatesChange() {
  const bool on = CheckBoxScheduledUpdates->isChecked();
  // The element type is spelled out because pointers to different widget classes give the compiler
  // no common type to deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelEvery, LabelStart, EditTimeEvery, ComboBoxTimeEvery,
                                                    DateTimePickerStartDate, DateTimePickerStartTime}) {
    w->setEnabled(on);
  }
}

void DatabaseDialogBase::CheckBoxPreviewsChange() {
  // Off, the box keeps what the user chose (it is stored as it is) but says nothing while there are no
  // previews to make.
  CheckBoxThumbnailers->setEnabled(CheckBoxPreviews->isChecked());
}

void DatabaseDialogBase::CheckBoxOnConnectChange() {
  const bool on = CheckBoxOnConnect->isChecked();
  // The fields keep their text while disabled, so ticking the box again in the same opening brings
  // the age back.
  EditOnConnectAge->setEnabled(on);
  ComboBoxOnConnectAge->setEnabled(on);
}

// Returns true for a key that must not reach the field. "5" passes and "a" or "-" is swallowed;
// Ctrl+V carries no printable text, so it passes and the validator judges what is pasted.
bool DatabaseDialogBase::EditTimeEveryKeyPress(const QKeyEvent& event) const {
  if (event.key() == Qt::Key_Backspace) return false;
  const QString typed = event.text();
  if (typed.isEmpty() || !typed.front().isPrint()) return false;  // navigation, shortcuts, Tab, Enter
  for (QChar c : typed) {
    // Compared with '0' and '9' directly, so that digits of other scripts, which QChar::isDigit
    // would accept, are kept out as the validator's [0-9] does.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
  }
  return false;
}

void DatabaseDialogBase::BitBtnCancelClick() {
  reject();
}

void DatabaseDialogBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window system also sends a show event when a minimized window returns; running FormShow
  // then would restart the opening in the middle of the user's editing.
  if (event->spontaneous()) return;
  // The dialog lives for the whole run: a confirmation of an earlier opening must not be read again
  // after this one is cancelled.
  registry_changed_ = false;
  FormShow();
}

// Qt calls this before the watched widget gets the event, and returning true ends it there. The
// type is tested before the cast because only a key event may be read as a QKeyEvent; everything
// else goes on to QDialog.
bool DatabaseDialogBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditTimeEvery && event->type() == QEvent::KeyPress &&
      EditTimeEveryKeyPress(static_cast<const QKeyEvent&>(*event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quelstor::gui
