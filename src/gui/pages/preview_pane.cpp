#include "pages/preview_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeView>

#include "core/display_format.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "search/content_test.h"
#include "search/text_encoding.h"
#include "search/text_preview.h"

namespace quelstor::gui {

namespace {
// Characters of a line of text the viewer lays out in one piece.
constexpr size_t kLongestShownLine = 1000;
// Lines of text the viewer is given: a megabyte of empty lines would take it half a minute.
constexpr size_t kMostShownLines = 50000;
}  // namespace

struct PreviewPane::Outcome {
  quint64 generation = 0;
  PreviewPlan plan;
  QImage image;   // kPicture; null when it could not be decoded
  FileHead head;  // kText
};

PreviewPane::PreviewPane(const UiText& texts, const DisplayFormat& format, Controls controls,
                         FoundFileModel& results, std::function<void()> reselect, QObject* parent)
    : QObject(parent),
      texts_(texts),
      format_(format),
      check_(controls.CheckBoxPreview),
      encode_(controls.ComboEncode),
      text_(controls.ViewerTXT),
      graphics_(controls.ViewerGraphics),
      results_(controls.VSTSelectFilesINFO),
      splitter_(controls.SplitterHorResult),
      pane_(controls.PanelPreviewMain),
      results_model_(results),
      reselect_(std::move(reselect)) {
  setObjectName("PreviewPane");
  // Two workers: one may hang on a dead disk while the next selection is read.
  pool_.setMaxThreadCount(2);
  graphics_->installEventFilter(this);
  // A new search empties the viewers; a reading for the old results must not fill them again.
  connect(&results_model_, &QAbstractItemModel::modelReset, this, [this] { Cancel(); });
}

PreviewPane::~PreviewPane() {
  Cancel();
  FinishReadings();
}

void PreviewPane::SetPreviewOn(bool on) {
  splitter_->setVisible(on);
  pane_->setVisible(on);
  pane_->setEnabled(on);  // built disabled; shown, its box and list must take clicks
  check_->setChecked(on);
}

bool PreviewPane::PreviewOn() const {
  return check_->isChecked();
}

void PreviewPane::CheckBoxPreviewChange() {
  const bool on = check_->isChecked();
  check_->setText(Q(texts_.Text(on ? "vCap0700" : "vCap0705")));
  if (on) {
    if (results_->selectionModel()->hasSelection() && results_->currentIndex().isValid()) reselect_();
    return;
  }
  Cancel();
  EmptyText();
  encode_->hide();
  EmptyPicture();
}

void PreviewPane::VSTSelectFilesINFOChange() {
  if (!results_->selectionModel()->hasSelection()) {
    Cancel();
    EmptyText();
    EmptyPicture();
    return;
  }
  const QModelIndex focused = results_->currentIndex();
  const auto& rows = results_model_.Rows();
  if (!check_->isChecked() || !focused.isValid() || static_cast<size_t>(focused.row()) >= rows.size()) return;
  Start(rows[static_cast<size_t>(focused.row())]);
}

void PreviewPane::Cancel() {
  if (cancel_) cancel_->store(true);
  cancel_.reset();
  ++generation_;
  reading_ = false;
}

void PreviewPane::Start(const TFoundFile& row) {
  Cancel();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  reading_ = true;
  pool_.start([this, row, cancel = cancel_, generation = generation_] {
    auto out = std::make_shared<Outcome>();
    out->generation = generation;
    const std::string path = row.Folder + row.Name;
    out->plan = PlanPreview(row, ProbeFile(path));
    if (out->plan.action == PreviewAction::kPicture) {
      QImageReader reader(Q(path));
      if (out->plan.eighth_scale) {
        const QSize full = reader.size();
        if (full.isValid())
          reader.setScaledSize(QSize(std::max(1, full.width() / 8), std::max(1, full.height() / 8)));
      }
      out->image = reader.read();
    } else if (out->plan.action == PreviewAction::kText) {
      auto head = ReadFileHead(path, kTextPreviewLimit, cancel.get());
      if (head)
        out->head = std::move(*head);
      else
        out->plan.action = PreviewAction::kEmptyBoth;  // it could be opened, then not read
    }
    if (cancel->load()) return;
    QMetaObject::invokeMethod(
        this, [this, out] { Apply(*out); }, Qt::QueuedConnection);
  });
}

void PreviewPane::Apply(const Outcome& out) {
  if (out.generation != generation_) return;  // a newer selection, a new search or "Off" came first
  reading_ = false;
  cancel_.reset();
  switch (out.plan.action) {
    case PreviewAction::kNothing:
      break;
    case PreviewAction::kEmptyBoth:
      EmptyText();
      EmptyPicture();
      break;
    case PreviewAction::kEmptyText:
      EmptyText();
      break;
    case PreviewAction::kPicture:
      text_->hide();
      encode_->hide();
      graphics_->show();
      picture_ = out.image;
      FitPicture();
      break;
    case PreviewAction::kText: {
      encode_->show();
      text_->show();
      graphics_->hide();
      bytes_ = out.head.bytes;
      truncated_ = out.head.truncated;
      file_size_ = out.head.file_size;
      {
        const QSignalBlocker quiet(encode_);  // showing "Encode" again is no choice of the user's
        encode_->setCurrentIndex(0);
      }
      encoding_ = ViewerEncodingForGuess(GuessEncoding(std::string_view(bytes_).substr(0, 1024)));
      ShowText();
      break;
    }
  }
  emit PreviewShown();
}

void PreviewPane::ComboEncodeChange(int index) {
  encoding_ = ViewerEncodingOfItem(index);
  if (!bytes_.empty() || truncated_) ShowText();
}

void PreviewPane::ShowText() {
  std::string text = BreakLongLines(DecodeForViewer(bytes_, encoding_), kLongestShownLine);
  const size_t kept = LengthOfLines(text, kMostShownLines);
  const bool cut = kept < text.size();
  text.resize(kept);
  QString shown = Q(text);
  if (cut) {
    shown += tr("\n[Preview: only the first %1 lines of this file are shown.]").arg(kMostShownLines);
  } else if (truncated_) {
    const DisplayFormat& fmt = format_;
    shown +=
        tr("\n\n[Preview: only the first %1 of this file (%2) are shown.]")
            .arg(Q(FormatSize(static_cast<int64_t>(bytes_.size()), fmt)), Q(FormatSize(file_size_, fmt)));
  }
  text_->setPlainText(shown);
}

void PreviewPane::EmptyText() {
  bytes_.clear();
  truncated_ = false;
  file_size_ = 0;
  text_->clear();
  text_->repaint();
}

void PreviewPane::EmptyPicture() {
  picture_ = QImage();
  graphics_->clear();
  graphics_->repaint();
}

// Centred, scaled down proportionally to the viewer; a smaller picture keeps its size.
void PreviewPane::FitPicture() {
  if (picture_.isNull()) {
    graphics_->clear();
    return;
  }
  const QSize room = graphics_->size();
  const bool fits = picture_.width() <= room.width() && picture_.height() <= room.height();
  graphics_->setPixmap(QPixmap::fromImage(
      fits || room.isEmpty() ? picture_
                             : picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool PreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == graphics_ && event->type() == QEvent::Resize && !picture_.isNull()) FitPicture();
  return QObject::eventFilter(watched, event);
}

}  // namespace quelstor::gui
