#include "pages/preview_pane.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>

#include "core/display_format.h"
#include "core/text_util.h"
#include "kit/qt_text.h"
#include "pages/found_file_model.h"
#include "previews/stored_preview.h"
#include "search/content_test.h"
#include "search/stored_path.h"
#include "search/text_encoding.h"
#include "search/text_preview.h"

namespace quelstor::gui {

namespace {
// Characters of a line of text the viewer lays out in one piece.
constexpr size_t kLongestShownLine = 1000;
// Lines of text the viewer is given: a megabyte of empty lines would take it half a minute.
constexpr size_t kMostShownLines = 50000;

// The note shown for a file that is not text labels its size with the results list's "Size" header.
constexpr const char* kSizeHeaderKey = "vCap0530";

// What kind of file the head of a binary file is: the description and name of its MIME type, from
// its name and its first bytes ("PNG image (image/png)").
QString TypeOfBinary(const std::string& name, const std::string& head) {
  const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(
      QFile::decodeName(QByteArray::fromStdString(name)),
      QByteArray(head.data(), static_cast<qsizetype>(std::min(head.size(), kBinaryProbeBytes))));
  return type.comment().isEmpty() ? type.name() : type.comment() + " (" + type.name() + ")";
}

// The path of a row's file on disk: a name kept with "?" for a line break is found again in its
// folder, as when the hit is opened; otherwise (or when that fails) the stored path itself.
std::string RealPathOf(const TFoundFile& row) {
  std::string path = row.Folder + row.Name;
  if (path.find('?') != std::string::npos) {
    ResolvedPath real = ResolveStoredPath(path);
    if (real.outcome == StoredPathOutcome::kFound) path = std::move(real.path);
  }
  return path;
}

// Opens `file` on the file at `path` through a descriptor: a QString path would lose a name that is
// not UTF-8. Left closed when the file cannot be opened (the picture then reads as null).
void OpenByBytes(const std::string& path, QFile& file) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) close(fd);
}

// The picture format the extension names ("jpg" for ".JPG"), tried before the format is guessed from
// the bytes: a reader on a device has no file name to take it from.
QByteArray PictureFormatHint(const std::string& extension) {
  return QByteArray::fromStdString(AsciiLower(extension.size() > 1 ? extension.substr(1) : std::string()));
}
}  // namespace

struct PreviewPane::Outcome {
  quint64 generation = 0;
  PreviewPlan plan;
  QImage image;         // kPicture; null when it could not be decoded
  FileHead head;        // kText
  bool binary = false;  // kText: the head is not text (LooksBinary)
  QString type;         // binary: what kind of file it is
  bool stored = false;  // kPicture: the database's stored preview, the file not being there
};

namespace {
// The note over a stored preview.
constexpr const char* kStoredNoteKey = "vCap6200";
}  // namespace

PreviewPane::PreviewPane(const TableWords& words, Controls controls, FoundFileModel& results,
                         std::function<void()> reselect, QObject* parent)
    : QObject(parent),
      words_(words),
      texts_(words.texts()),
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
  stored_note_ = new QLabel(graphics_);
  stored_note_->setObjectName("LabelStoredPreview");
  stored_note_->setAutoFillBackground(true);
  stored_note_->setMargin(3);
  stored_note_->hide();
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

void PreviewPane::SetStoredPreviews(std::string databases_folder, RealNameOf real_name_of) {
  databases_folder_ = std::move(databases_folder);
  real_name_of_ = std::move(real_name_of);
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
  // The stored preview is looked for only when the file is not there; its database is named now, on
  // the window's thread, where the grid of databases lives.
  const std::string real_name =
      real_name_of_ && !row.IsFolder() ? real_name_of_(row.Database) : std::string();
  pool_.start([this, row, cancel = cancel_, generation = generation_, real_name, dbs = databases_folder_] {
    auto out = std::make_shared<Outcome>();
    out->generation = generation;
    const std::string path = RealPathOf(row);
    out->plan = PlanPreview(row, ProbeFile(path));
    const bool missing =
        out->plan.action == PreviewAction::kNothing || out->plan.action == PreviewAction::kEmptyText;
    if (missing && !real_name.empty() && !dbs.empty()) {
      auto stored = FindStoredPreview(dbs, real_name, row.Folder, row.Name);
      if (stored && stored->answer == StoredPreviewAnswer::kFound) {
        out->image = QImage::fromData(
            QByteArray(stored->jpeg.data(), static_cast<qsizetype>(stored->jpeg.size())), "JPEG");
        if (!out->image.isNull()) {
          out->plan.action = PreviewAction::kPicture;
          out->stored = true;
        }
      }
    } else if (out->plan.action == PreviewAction::kPicture) {
      QFile file;
      OpenByBytes(path, file);
      QImageReader reader(&file, PictureFormatHint(row.Extension));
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
      out->binary = head && LooksBinary(out->head.bytes);
      if (out->binary) out->type = TypeOfBinary(row.Name, out->head.bytes);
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
      // The pane keeps what it shows for a file that is not there, but not another file's stored
      // preview: with its note it would pass for this one's (the same below).
      if (showing_stored_) EmptyPicture();
      break;
    case PreviewAction::kEmptyBoth:
      EmptyText();
      EmptyPicture();
      break;
    case PreviewAction::kEmptyText:
      EmptyText();
      if (showing_stored_) EmptyPicture();
      break;
    case PreviewAction::kPicture:
      text_->hide();
      encode_->hide();
      graphics_->show();
      picture_ = out.image;
      showing_stored_ = out.stored;
      FitPicture();
      break;
    case PreviewAction::kText: {
      encode_->show();
      text_->show();
      graphics_->hide();
      bytes_ = out.head.bytes;
      truncated_ = out.head.truncated;
      file_size_ = out.head.file_size;
      binary_ = out.binary;
      binary_type_ = out.type;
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
  // A binary file is described rather than shown, unless the user picks an encoding to read it in.
  if (binary_ && encode_->currentIndex() == 0) {
    text_->setPlainText(Q(texts_.Text("vCap0730")) + "\n\n" + Q(texts_.Text(kSizeHeaderKey)) + ": " +
                        Q(words_.Size(file_size_)) + "\n" + Q(texts_.Text("vCap0735")) + ": " + binary_type_);
    return;
  }
  std::string text = BreakLongLines(DecodeForViewer(bytes_, encoding_), kLongestShownLine);
  const size_t kept = LengthOfLines(text, kMostShownLines);
  const bool cut = kept < text.size();
  text.resize(kept);
  QString shown = Q(text);
  if (cut) {
    shown += tr("\n[Preview: only the first %1 lines of this file are shown.]").arg(kMostShownLines);
  } else if (truncated_) {
    shown += tr("\n\n[Preview: only the first %1 of this file (%2) are shown.]")
                 .arg(Q(words_.Size(static_cast<int64_t>(bytes_.size()))), Q(words_.Size(file_size_)));
  }
  text_->setPlainText(shown);
}

void PreviewPane::EmptyText() {
  bytes_.clear();
  truncated_ = false;
  file_size_ = 0;
  binary_ = false;
  binary_type_.clear();
  text_->clear();
  text_->repaint();
}

void PreviewPane::EmptyPicture() {
  picture_ = QImage();
  showing_stored_ = false;
  stored_note_->hide();
  graphics_->clear();
  graphics_->repaint();
}

// Centred, scaled down proportionally to the viewer; a smaller picture keeps its size.
void PreviewPane::FitPicture() {
  if (picture_.isNull()) {
    graphics_->clear();
    stored_note_->hide();
    return;
  }
  if (showing_stored_) {
    stored_note_->setText(Q(texts_.Text(kStoredNoteKey)));
    stored_note_->adjustSize();
    stored_note_->move(0, 0);
    stored_note_->show();
    stored_note_->raise();
  } else {
    stored_note_->hide();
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
