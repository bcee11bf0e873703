/*
 * Runs one archive import per click on Select Database. The click handler asks chooseOpenFile for
 * a path, raises the inherited busy_ flag and calls ImportArchive with two hooks, one writing into
 * the log and one moving the bar. If the report says something was imported, registryWritten is
 * called before the flag is lowered and the bar goes back to 0.
 */
#include "dialogs/import_db_main.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/chooser_folders.h"
#include "dialogs/dialog_fit.h"
#include "kit/qt_text.h"
#include "transfer/import_archive.h"

namespace quelstor::gui {

TImporDBMain::TImporDBMain(const AppFolders& folders, const TableWords& words,
                           QWidget* parent)
    : BusyLogDialog(parent), folders_(folders), words_(words), texts_(words.texts()) {
  setObjectName("ImporDBMain");
  setWindowTitle("Import Database");

  MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);

  ProgressBarImport = new QProgressBar(this);
  ProgressBarImport->setObjectName("ProgressBarImport");
  // 0 is the empty bar at rest, which leaves 1 to 7 for the stages. The click handler shows 1
  // itself before the engine starts.
  ProgressBarImport->setRange(0, 7);
  ProgressBarImport->setValue(0);
  ProgressBarImport->setTextVisible(false);

  BitBtnSelectDB = new QPushButton("Select Database", this);
  BitBtnSelectDB->setObjectName("BitBtnSelectDB");
  BitBtnSelectDB->setAutoDefault(false);
  BitBtnClose = new QPushButton("Close", this);
  BitBtnClose->setObjectName("BitBtnClose");
  BitBtnClose->setAutoDefault(false);
  connect(BitBtnSelectDB, &QPushButton::clicked, this, &TImporDBMain::BitBtnSelectDBClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &TImporDBMain::BitBtnCloseClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnSelectDB);
  buttons->addWidget(BitBtnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MemoLog, 1);
  layout->addWidget(ProgressBarImport);
  layout->addLayout(buttons);
  KeepFitted(this, QSize(560, 400));

  // The owner may put another function here. If it is left empty, a click counts as a cancelled
  // choice.
  chooseOpenFile = [this] { return ChooseOpenFile(); };
}

// Until this is called, the English captions set in the constructor stand.
void TImporDBMain::ApplyTexts() {
  setWindowTitle(Q(texts_.Text("vHlp1030")));
  BitBtnSelectDB->setText(Q(texts_.Text("vCap4470")));
  BitBtnClose->setText(Q(texts_.Text("vCap4480")));
}

QString TImporDBMain::ChooseOpenFile() {
  QFileDialog dialog(this, "Import File QEL ( *.exp )");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("exp");
  dialog.setNameFilter("Import File (*.exp)");
  dialog.setDirectory(ChooserStartFolder(ChooserPurpose::kImportArchive));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // Reached only after an accepted choice, so cancelling does not change what is remembered for
  // import archives.
  RememberChoice(ChooserPurpose::kImportArchive, dialog.selectedFiles().first());
  return dialog.selectedFiles().first();
}

void TImporDBMain::FormShow() {
  StartIdle(Q(texts_.Text("vCap4310")));
}

void TImporDBMain::BitBtnSelectDBClick() {
  if (busy_) return;
  const QString path = chooseOpenFile ? chooseOpenFile() : QString();
  // A cancelled choice leaves the log of the previous import readable, because the log is cleared
  // only once there is a path.
  if (!path.isEmpty()) {
    ProgressBarImport->setValue(1);
    MemoLog->clear();
    busy_ = true;
    TransferHooks hooks;
    hooks.log = [this](const std::string& line) { Log(line); };
    hooks.progress = [this](int position) { ProgressBarImport->setValue(position); };
    const ImportReport report = ImportArchive(folders_, U8(path), words_, hooks);
    // Called while busy_ is still raised, so a click that gets through during the owner's reload
    // cannot start a second import.
    if (report.imported && registryWritten) registryWritten();
  }
  busy_ = false;
  ProgressBarImport->setValue(0);
}

void TImporDBMain::BitBtnCloseClick() {
  CloseUnlessBusy();
}

}  // namespace quelstor::gui
