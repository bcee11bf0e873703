#include "shell/settings_apply.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "core/atomic_file.h"
#include "kit/grid_columns.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/preview_pane.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "pages/tree_browser.h"
#include "shell/language_apply.h"
#include "shell/language_file.h"
#include "shell/setup_main.h"
#include "shell/window_fonts.h"

namespace quelstor::gui {

namespace {

// A column can be no wider than this unless its table sets a smaller bound.
constexpr int kMaxColumnWidth = 10000;

const char* GridName(SettingsGrid grid) {
  switch (grid) {
    case SettingsGrid::kSelectFiles:
      return "VSTSelectFilesINFO";
    case SettingsGrid::kSearchDb:
      return "VSTSearchDB";
    case SettingsGrid::kIndexDb:
      break;
  }
  return "VSTIndexDB";
}

std::span<const GridColumn> GridColumns(SettingsGrid grid) {
  switch (grid) {
    case SettingsGrid::kSelectFiles:
      return SelectFilesColumns();
    case SettingsGrid::kSearchDb:
      return SearchDbColumns();
    case SettingsGrid::kIndexDb:
      break;
  }
  return IndexDbColumns();
}

QHeaderView* HeaderOf(TQELMain& main, SettingsGrid grid) {
  auto* view = qobject_cast<QTreeView*>(FindControl(&main, QString::fromLatin1(GridName(grid))));
  return view ? view->header() : nullptr;
}

// Applies the keys of qel.ini to the main window and its dialogs.
class WindowTarget : public SettingsTarget {
 public:
  explicit WindowTarget(TQELMain& main) : main_(main) {}

  void FontName(const std::string& name) override {
    main_.Settings().CurrentFontName = name;
    ApplyFontName(main_, Q(name), FontTargets::kStartUp);
  }
  void Language(const std::string& name) override { ChangeLanguage(main_, name); }
  void FontSizeText(const std::string& text) override { main_.Settings().CurrentFontSize = text; }
  void FontSize(int points) override { ApplyFontSize(main_, points, FontTargets::kStartUp); }
  void State(WindowStateWord state) override {
    switch (state) {
      case WindowStateWord::kMaximized:
        main_.setWindowState(Qt::WindowMaximized);
        break;
      case WindowStateWord::kMinimized:
        main_.setWindowState(Qt::WindowMinimized);
        break;
      case WindowStateWord::kFullScreen:
        main_.setWindowState(Qt::WindowFullScreen);
        break;
      case WindowStateWord::kNormal:
        main_.setWindowState(Qt::WindowNoState);
        break;
    }
  }
  // The window keeps its minimum size; the position is checked against the screens at the end.
  void Width(int v) override { main_.resize(v, main_.height()); }
  void Height(int v) override { main_.resize(main_.width(), v); }
  void Top(int v) override { main_.move(main_.x(), v); }
  void Left(int v) override { main_.move(v, main_.y()); }

  void ColumnWidth(SettingsGrid grid, int column, int width) override {
    QHeaderView* header = HeaderOf(main_, grid);
    if (!header || column >= header->count()) return;
    const auto columns = GridColumns(grid);
    const int max = column < static_cast<int>(columns.size()) && columns[column].max_width > 0
                        ? columns[column].max_width
                        : kMaxColumnWidth;
    header->resizeSection(column, std::clamp(width, std::max(0, header->minimumSectionSize()), max));
  }
  void ColumnPosition(SettingsGrid grid, int column, int position) override {
    QHeaderView* header = HeaderOf(main_, grid);
    if (!header || column >= header->count()) return;
    const int to = std::clamp(position, 0, header->count() - 1);
    header->moveSection(header->visualIndex(column), to);
    positions_[grid][column] = to;
  }
  void Checks(SettingsGrid grid, std::string_view letters) override {
    // Only the marks change: no checking event, the status words stay as they are.
    size_t at = 0;
    for (int row = 0; at < letters.size(); ++row) {
      const char letter = letters[at];
      do ++at;
      while (at < letters.size() && (static_cast<unsigned char>(letters[at]) & 0xC0) == 0x80);
      if (letter != 't' && letter != 'f') continue;
      const bool checked = letter == 't';
      if (grid == SettingsGrid::kSearchDb && row < main_.SearchDb()->rowCount())
        main_.SearchDb()->UpdateRow(row, [&](TSearchDatabaseRow& r) { r.Checked = checked; });
      if (grid == SettingsGrid::kIndexDb && row < main_.IndexDb()->rowCount())
        main_.IndexDb()->UpdateRow(row, [&](TDatabaseEntry& e) { e.Checked = checked; });
    }
  }
  // A box ticked by the file shows its pane too: a preview nobody sees would still read every hit.
  void Preview(bool on) override { main_.Search()->Preview().SetPreviewOn(on); }
  void TreeView(bool on) override { main_.Index()->Browser().SetTreeViewOn(on); }
  void SearchAsYouType(bool on) override { main_.Search()->SetSearchAsYouType(on); }
  void ResultsBar(bool on) override { main_.Search()->SetResultsBarOn(on); }

  // One move of a column can push another away from the place a key before gave it: the last
  // positions read are applied again until none moves (each pass settles at least one more).
  void SettleColumnPositions() {
    for (auto& [grid, targets] : positions_) {
      QHeaderView* header = HeaderOf(main_, grid);
      for (size_t pass = 0; header && pass <= targets.size(); ++pass) {
        bool moved = false;
        for (const auto& [column, to] : targets) {
          if (header->visualIndex(column) == to) continue;
          header->moveSection(header->visualIndex(column), to);
          moved = true;
        }
        if (!moved) break;
      }
    }
  }

 private:
  TQELMain& main_;
  std::map<SettingsGrid, std::map<int, int>> positions_;
};

// A window whose title bar would lie on no screen (a monitor unplugged since) comes back centred on
// the primary screen.
void KeepOnAScreen(TQELMain& main) {
  const QRect title_bar(main.pos(), QSize(main.width(), 30));
  for (const QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().intersected(title_bar).width() >= std::min(100, main.width())) return;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    QRect r(QPoint(0, 0), main.size());
    r.moveCenter(primary->availableGeometry().center());
    main.move(r.topLeft());
  }
}

void ShowLater(TQELMain& main, const QString& message) {
  QTimer::singleShot(0, &main, [&main, message] {
    auto* box = new QMessageBox(QMessageBox::Warning, main.windowTitle(), message, QMessageBox::Ok, &main);
    box->setObjectName("SettingsProblem");
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  });
}

}  // namespace

QString ReadIni(TQELMain& main) {
  // The size in force reaches the windows before the file is read, so that a first start (no file)
  // shows the size the close will save, and the next start looks the same.
  ApplyFontSize(main, Q(main.Settings().CurrentFontSize).toInt(), FontTargets::kStartUp);
  TSetupMain* setup = main.findChild<TSetupMain*>();
  const std::string path = main.Folders().program + std::string(kSettingsFileName);
  struct stat st;
  const Result<std::string> content =
      stat(path.c_str(), &st) == 0 ? ReadWholeFile(path) : Result<std::string>(Error{"no settings file"});
  if (!content) {  // missing or unreadable: the defaults stay, and Setup shows them
    if (setup) setup->ShowSettings();
    return {};
  }

  WindowTarget target(main);
  const Status stopped = ReadSettings(*content, target);
  target.SettleColumnPositions();
  KeepOnAScreen(main);
  if (stopped) {
    ShowLater(main, Q(stopped->message));
    return Q(stopped->message);
  }
  if (setup) setup->ShowSettings();
  return {};
}

void TQELMain::FormClose() {
  SaveSettingsAtClose(*this);
}

SettingsFile CollectSettings(TQELMain& main) {
  SettingsFile s;
  s.CurrentFontName = main.Settings().CurrentFontName;
  s.CurrentLanguage = main.Settings().CurrentLanguage;
  s.CurrentFontSize = main.Settings().CurrentFontSize;

  const Qt::WindowStates state = main.windowState();
  if (state & Qt::WindowMinimized)
    s.state = WindowStateWord::kMinimized;
  else if (state & Qt::WindowFullScreen)
    s.state = WindowStateWord::kFullScreen;
  else if (state & Qt::WindowMaximized)
    s.state = WindowStateWord::kMaximized;
  // A maximized or minimized window keeps the size and place it comes back to.
  QRect r(main.pos(), main.size());
  if (s.state != WindowStateWord::kNormal && main.normalGeometry().isValid())
    r = QRect(main.normalGeometry().topLeft() - (main.geometry().topLeft() - main.pos()),
              main.normalGeometry().size());
  s.width = r.width(), s.height = r.height(), s.top = r.y(), s.left = r.x();

  auto columns = [&](SettingsGrid grid, const auto& keep, auto& widths, auto& positions) {
    QHeaderView* header = HeaderOf(main, grid);
    for (size_t k = 0; k < keep.size(); ++k) {
      widths[k] = header ? header->sectionSize(keep[k]) : 0;
      positions[k] = header ? header->visualIndex(keep[k]) : keep[k];
    }
  };
  columns(SettingsGrid::kSelectFiles, kSelectFilesSettingsColumns, s.select_files_widths,
          s.select_files_positions);
  columns(SettingsGrid::kSearchDb, kSearchDbSettingsColumns, s.search_db_widths, s.search_db_positions);
  columns(SettingsGrid::kIndexDb, kIndexDbSettingsColumns, s.index_db_widths, s.index_db_positions);

  for (const auto& r : main.SearchDb()->Rows()) s.search_db_checks.push_back(r.Checked ? 't' : 'f');
  for (const auto& e : main.IndexDb()->Rows()) s.index_db_checks.push_back(e.Checked ? 't' : 'f');
  auto box = [&](const char* name) {
    auto* b = qobject_cast<QCheckBox*>(FindControl(&main, QString::fromLatin1(name)));
    return b && b->isChecked();
  };
  s.preview = box("CheckBoxPreview");
  s.tree_view = box("CheckBoxTreeView");
  s.search_as_you_type = main.Search()->SearchAsYouType();
  s.results_bar = main.Search()->ResultsBarOn();
  return s;
}

bool SaveSettingsAtClose(TQELMain& main) {
  QFile::remove(Q(main.Folders().databases + "tree.txt"));
  const std::string path = main.Folders().program + std::string(kSettingsFileName);
  const Status written = WriteFileAtomically(path, FormatSettingsFile(CollectSettings(main)));
  if (!written) return true;
  QMessageBox::warning(&main, main.windowTitle(),
                       QObject::tr("The settings were not saved: the window will not come back as you leave "
                                   "it.\n\nFile: %1\nReason: %2")
                           .arg(Q(path), Q(written->message)));
  return false;
}

}  // namespace quelstor::gui
