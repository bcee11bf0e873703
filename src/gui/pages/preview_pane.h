// The preview under the results list: the file of the hit focused in "VSTSelectFilesINFO" as a
// picture ("ViewerGraphics") or as text ("ViewerTXT") in an encoding the user may pick from
// "ComboEncode". The box "CheckBoxPreview" switches it on and off.
//
// The file is read on a worker thread, so a slow or sleeping disk never holds the window: the window
// keeps what it showed until the reading is done, and a newer selection, a new search or the box
// unticked cancels the reading under way (it stops at its next 64 KB step; its outcome is dropped). A
// text preview reads at most the first megabyte and says so at its end when the file is longer; a
// file that is not text (a NUL byte in its first block) is described by its size and type instead.
// Pictures are decoded on the worker too (QImage, not QPixmap), large JPEGs at one eighth.
//
// A hit whose file is not there (its disk not connected) shows the preview its database keeps of it,
// when it keeps one (previews/stored_preview.h), with a note over the picture saying that it is the
// stored one; a file that is there is always shown itself.
//
// The Search page owns one pane and hands it the controls it fills.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "search/found_file.h"
#include "shell/table_words.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTreeView;
class QWidget;

namespace quelstor::gui {

class FoundFileModel;

class PreviewPane : public QObject {
  Q_OBJECT
 public:
  // The Search page's controls the pane shows itself in, named as their objectName.
  struct Controls {
    QCheckBox* CheckBoxPreview;
    QComboBox* ComboEncode;
    QPlainTextEdit* ViewerTXT;
    QLabel* ViewerGraphics;
    QTreeView* VSTSelectFilesINFO;
    QWidget* SplitterHorResult;
    QWidget* PanelPreviewMain;
  };
  // `results` is the model of VSTSelectFilesINFO. `reselect` runs the results list's selection
  // handler, whose preview half is VSTSelectFilesINFOChange: ticking the box shows the focused hit.
  // The text table and the format must outlive the pane.
  PreviewPane(const TableWords& words, Controls controls, FoundFileModel& results,
              std::function<void()> reselect, QObject* parent);
  ~PreviewPane() override;

  // The settings file's "On" key and the Setup switch: shows the preview pane (with its splitter) and
  // ticks its box, or unticks the box and hides the pane. The box's change handler runs when its
  // state changes.
  void SetPreviewOn(bool on);
  bool PreviewOn() const;

  // Where stored previews are found: the databases folder, and the RealName of a hit's database by
  // its title (empty: none). Without it the pane shows only files that are there.
  using RealNameOf = std::function<std::string(const std::string& database_title)>;
  void SetStoredPreviews(std::string databases_folder, RealNameOf real_name_of);
  // Whether the picture shown is a stored preview (its note is shown).
  bool ShowingStored() const { return showing_stored_; }

  // Event handlers.
  void CheckBoxPreviewChange();
  void ComboEncodeChange(int index);
  // The preview half of the results list's selection change.
  void VSTSelectFilesINFOChange();

  // What the viewers hold: the picture as decoded (before it is fitted to the viewer), the encoding
  // of the text ("" for automatic detection), whether a reading is under way.
  const QImage& Picture() const { return picture_; }
  const std::string& ViewerEncoding() const { return encoding_; }
  bool Reading() const { return reading_; }
  // Waits until no worker reads any more (their outcomes still arrive as events, or are dropped).
  void FinishReadings() { pool_.waitForDone(); }

 signals:
  // A reading ended and its outcome is shown.
  void PreviewShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Outcome;
  void Start(const TFoundFile& row);
  void Cancel();
  void Apply(const Outcome& outcome);
  void EmptyText();
  void EmptyPicture();
  void ShowText();
  void FitPicture();

  const TableWords& words_;
  const UiText& texts_;
  QCheckBox* check_;
  QComboBox* encode_;
  QPlainTextEdit* text_;
  QLabel* graphics_;
  QTreeView* results_;
  QWidget* splitter_;
  QWidget* pane_;
  FoundFileModel& results_model_;
  std::function<void()> reselect_;

  QThreadPool pool_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  quint64 generation_ = 0;
  bool reading_ = false;

  std::string bytes_;  // the head of the text file shown
  bool truncated_ = false;
  int64_t file_size_ = 0;
  bool binary_ = false;  // the file is not text: ShowText describes it (its size and type)
  QString binary_type_;
  std::string encoding_;
  QImage picture_;

  std::string databases_folder_;
  RealNameOf real_name_of_;
  QLabel* stored_note_ = nullptr;  // over the picture while it is a stored preview
  bool showing_stored_ = false;
};

}  // namespace quelstor::gui
