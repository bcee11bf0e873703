#include "kit/grid_columns.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "core/database_entry.h"
#include "kit/qt_text.h"
#include "shell/table_words.h"

namespace quelstor::gui {

namespace {

constexpr GridColumn kSelectFiles[] = {
    {"✓", 50, true},
    {"Name", 150, true},
    {"Folder", 150, true},
    {"Extension", 100, true},
    {"Size", 100, true},
    {"Modified", 150, true},
    {"Database", 150, true},
    {"Size (Hide)", 50, false},
    {"Extension (Hide)", 0, false},
    {"TypeFile (Hide)", 0, false},
    {"Modified(hide)", 50, false},
};

constexpr GridColumn kSearchDb[] = {
    {"✓", 25, true},
    {"Status", 70, true},
    {"Name", 120, true},
    {"Item", 95, true},
    {"NameRealHide", 100, false},
    {"ItemRealHide", 100, false},
    {"TypeStatus (Hide)", 50, false},
};

constexpr GridColumn kIndexDb[] = {
    {"✓", 25, true},
    {"#", 25, false, 35},
    {"Status", 80, true},
    {"Database", 150, true},
    {"Included Folder", 150, true},
    {"Excluded Folder", 150, true},
    {"Items", 100, true},
    {"Database Size", 100, true},
    {"Time of Last Index", 150, true},
    {"Last Update", 150, true},
    {"Sheduled", 100, true},
    {"Every (Hide)", 50, false},
    {"TimeEvery (Hide)", 50, false},
    {"StarDate (Hide)", 50, false},
    {"StartTime (Hide)", 50, false},
    {"RealName (Hide)", 50, false},
    {"SizeBytes (Hide)", 50, false},
    {"Included Folder (Hide)", 50, false},
    {"Excluded Folder (Hide)", 50, false},
    {"Last Update (Hide)", 50, false},
    {"ID <Disk>", 200, true},
    {"Items (Hide)", 50, false},
    {"SheduledRun (Hide)", 50, false},
    {"TypeStatus (Hide)", 50, false},
    {"TypeSheduled (Hide)", 50, false},
};

// "VSTExportDB" copies the registry grid's first 24 columns (no "TypeSheduled"); only its "#" has no
// width bound and its Status is wider.
constexpr auto kExportDb = [] {
  std::array<GridColumn, 24> columns{};
  std::copy_n(std::begin(kIndexDb), columns.size(), columns.begin());
  columns[1].max_width = 0;
  columns[2].width = 150;
  return columns;
}();

constexpr GridColumn kTreeView[] = {
    {"", 25, true},
    {"Name", 150, true},
    {"Folder", 150, true},
    {"Extension", 100, true},
    {"Size", 100, true},
    {"Modified", 150, true},
    {"Database", 150, true},
    {"Size (Hide)", 0, false, 10},
    {"Extension (Hide)", 0, false, 10},
    {"TypeFile (Hide)", 0, false, 10},
    {"ModifiedHide", 50, false},
};

}  // namespace

std::span<const GridColumn> SelectFilesColumns() {
  return kSelectFiles;
}
std::span<const GridColumn> SearchDbColumns() {
  return kSearchDb;
}
std::span<const GridColumn> IndexDbColumns() {
  return kIndexDb;
}

std::span<const GridColumn> ExportDbColumns() {
  return kExportDb;
}
std::span<const GridColumn> TreeViewColumns() {
  return kTreeView;
}

QStringList HeadersOf(std::span<const GridColumn> columns) {
  QStringList out;
  for (const auto& c : columns) out << QString::fromUtf8(c.header);
  return out;
}

QSize GridRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(kRowHeight);
  return s;
}

void GridRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(option.palette.color(QPalette::Midlight));
  const QRect r = option.rect;
  painter->drawLine(r.bottomLeft(), r.bottomRight());
  painter->drawLine(r.topRight(), r.bottomRight());
  painter->restore();
}

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  connect(this, &QHeaderView::sectionClicked, this,
          [this](int section) { emit HeaderClick(section, Qt::LeftButton); });
}

// QHeaderView ignores every button but the left one; the others are a click when pressed and
// released over the same section.
void GridHeader::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    pressed_section_ = logicalIndexAt(e->position().toPoint());
    pressed_button_ = e->button();
  }
  QHeaderView::mousePressEvent(e);
}

void GridHeader::SetSortMark(int column, Qt::SortOrder order) {
  mark_column_ = column;
  mark_order_ = order;
  setSortIndicator(column, order);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() == pressed_button_) {
    const int section = logicalIndexAt(e->position().toPoint());
    const bool same = section != -1 && section == pressed_section_;
    pressed_section_ = -1;
    pressed_button_ = Qt::NoButton;
    if (same) emit HeaderClick(section, e->button());
  }
  QHeaderView::mouseReleaseEvent(e);  // a left click flips Qt's own mark: put the owner's back
  if (sortIndicatorSection() != mark_column_ || sortIndicatorOrder() != mark_order_)
    setSortIndicator(mark_column_, mark_order_);
}

GridHeader* SetUpGrid(QTreeView* view, QAbstractItemModel* model, std::span<const GridColumn> columns,
                      int sort_column) {
  auto* header = new GridHeader(view);
  view->setHeader(header);
  view->setModel(model);
  view->setItemDelegate(new GridRowDelegate(view));
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSortingEnabled(false);  // the owner sorts its rows on HeaderClick

  header->setFixedHeight(24);
  header->setSectionsMovable(true);
  header->setFirstSectionMovable(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->SetSortMark(sort_column, Qt::AscendingOrder);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    header->resizeSection(c, columns[c].width);
    header->setSectionHidden(c, !columns[c].shown);
  }
  // Columns with an upper bound snap back when dragged wider.
  QObject::connect(header, &QHeaderView::sectionResized, header, [header, columns](int c, int, int size) {
    if (c < static_cast<int>(columns.size()) && columns[c].max_width > 0 && size > columns[c].max_width)
      header->resizeSection(c, columns[c].max_width);
  });
  return header;
}

void FitStatusColumn(QTreeView* view, int column, const UiText& texts) {
  static constexpr const char* kCodes[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  const QFontMetrics metrics = view->fontMetrics();
  int widest = 0;
  for (const char* code : kCodes)
    widest = std::max(widest, metrics.horizontalAdvance(Q(texts.Text(StatusKey(code)))));
  const int needed =
      widest + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
  if (view->header()->sectionSize(column) < needed) view->header()->resizeSection(column, needed);
}

}  // namespace quelstor::gui
