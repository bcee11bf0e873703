/*
 * Shows the About dialog: labels and two links on the left, the credits in a ScrollingText on the
 * right. Showing the dialog starts the scroll timer and hiding it stops it, so the box is
 * repainted by ticks only while the dialog is open. A click on a link label reaches eventFilter,
 * becomes a URL in ProjectUrl or ReadmeUrl, and ends in Open, which hands it to openUrl or tells
 * the user why nothing opened.
 */
#include "shell/about_main.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quelstor::gui {

namespace {

#ifndef QUELSTOR_HOMEPAGE_URL
#define QUELSTOR_HOMEPAGE_URL ""
#endif
#ifndef QUELSTOR_VERSION
#define QUELSTOR_VERSION ""
#endif

constexpr const char* kRule = "───────────";

const char* const kCredits[] = {
    "Thanks to",
    "everyone who catalogued a drawer",
    "of disks and told us what it missed,",
    "the translators,",
    "the Qt, libzip and zlib projects,",
    "GoogleTest and LLVM's libFuzzer.",
    kRule,
    "History",
    "QEL 2021: catalogue many disks",
    "into plain-text index files and",
    "find any file again, also offline.",
    "Quelstor: the same catalogue on",
    "Linux, with a window and a",
    "command-line tool, qel.",
    kRule,
    "Written by the Quelstor developers.",
};

// The label only looks like a link: "#" leads nowhere, and with text interaction off the label
// does nothing on a click, so the caller has to install an event filter. The text is escaped
// because a translation may contain "<" or "&".
QLabel* MakeLink(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
  l->setObjectName(name);
  l->setCursor(Qt::PointingHandCursor);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

}  // namespace

ScrollingText::ScrollingText(QWidget* parent) : QWidget(parent) {
  // One pixel per 40 ms tick makes 25 pixels a second.
  timer_.setInterval(40);
  connect(&timer_, &QTimer::timeout, this, &ScrollingText::Step);
}

void ScrollingText::SetLines(const QStringList& lines) {
  lines_ = lines;
  offset_ = 0;
  update();
}

void ScrollingText::Start() {
  offset_ = 0;
  timer_.start();
}

void ScrollingText::Stop() {
  timer_.stop();
}

// Uses the same line height as paintEvent; if the two differed, Step would cut the text off early
// or leave a pause.
int ScrollingText::TextHeight() const {
  return static_cast<int>(lines_.size()) * fontMetrics().lineSpacing();
}

// In a box 100 pixels high with 5 lines of 20, offset_ runs from 0 to 200 and then returns to 0.
// At both ends the text lies wholly outside the box, so the jump is not seen.
void ScrollingText::Step() {
  // The text enters from the bottom edge and leaves by the top, then comes round again.
  offset_ = offset_ >= height() + TextHeight() ? 0 : offset_ + 1;
  update();
}

void ScrollingText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Text));
  const int line = fontMetrics().lineSpacing();
  int y = height() - offset_;
  for (const QString& text : lines_) {
    // Lines wholly outside the box are skipped: with a line height of 20, y = -20 is left out and
    // y = -19 still shows one row of pixels.
    if (y + line > 0 && y < height()) p.drawText(QRect(4, y, width() - 8, line), Qt::AlignHCenter, text);
    y += line;
  }
  p.setPen(palette().color(QPalette::Mid));
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so the
  // rectangle is shrunk to keep the right and bottom edges visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TAboutMain::TAboutMain(const std::string& program_folder, const std::string& executable_folder,
                       QWidget* parent)
    : QDialog(parent), executable_folder_(executable_folder) {
  setObjectName("AboutMain");
  setWindowTitle("About");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  auto* left = new QWidget(this);
  auto* info = new QVBoxLayout(left);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(2);
  auto* title_row = new QHBoxLayout;
  auto* icon = new QLabel(left);
  icon->setObjectName("ImageQEL");
  const QIcon app_icon = QApplication::windowIcon();
  if (!app_icon.isNull()) icon->setPixmap(app_icon.pixmap(40, 40));
  title_row->addWidget(icon);
  auto* name = new QLabel("QEL 2021", left);
  name->setObjectName("LabelQEL");
  QFont big = name->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  name->setFont(big);
  title_row->addWidget(name, 1);
  info->addLayout(title_row);
  auto* version = new QLabel(QStringLiteral("Quelstor %1").arg(QString::fromLatin1(QUELSTOR_VERSION)), left);
  version->setObjectName("LabelVersion");
  info->addWidget(version);
  auto* folder = new QLabel(left);
  folder->setObjectName("LabelProgramFolder");
  folder->setWordWrap(true);
  folder->setText(tr("Program folder:") + "\n" + QString::fromStdString(program_folder));
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info->addWidget(folder);
  info->addStretch(1);
  LabelWebQEL = MakeLink(left, "LabelWebQEL", tr("Project page"));
  LabelWebQELPro = MakeLink(left, "LabelWebQELPro", tr("Read me"));
  LabelWebQEL->installEventFilter(this);
  LabelWebQELPro->installEventFilter(this);
  info->addWidget(LabelWebQEL);
  info->addWidget(LabelWebQELPro);

  ScrollingCredits = new ScrollingText(this);
  ScrollingCredits->setObjectName("ScrollingCredits");
  QStringList lines;
  for (const char* l : kCredits) lines << QString::fromUtf8(l);
  ScrollingCredits->SetLines(lines);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(left, 1);
  layout->addWidget(ScrollingCredits, 1);
  setFixedSize(480, 186);
}

QUrl TAboutMain::ProjectUrl() const {
  const QString page = QString::fromLatin1(QUELSTOR_HOMEPAGE_URL);
  return page.isEmpty() ? ReadmeUrl() : QUrl(page);
}

QUrl TAboutMain::ReadmeUrl() const {
  const QString exe = QString::fromStdString(executable_folder_);
  // The first existing file wins. For "/usr/bin" the second candidate is
  // "/usr/bin/../share/doc/quelstor/README.md", and canonicalFilePath removes the ".." before the
  // URL is made.
  for (const QString& candidate : {exe + "/README.md", exe + "/../share/doc/quelstor/README.md"}) {
    const QFileInfo f(candidate);
    if (f.isFile()) return QUrl::fromLocalFile(f.canonicalFilePath());
  }
  return {};
}

void TAboutMain::FormShow() {
  ScrollingCredits->Start();
}

void TAboutMain::FormClose() {
  ScrollingCredits->Stop();
}

void TAboutMain::LabelWebQELClick() {
  Open(ProjectUrl());
}

void TAboutMain::LabelWebQELProClick() {
  Open(ReadmeUrl());
}

void TAboutMain::Open(const QUrl& url) {
  if (url.isEmpty()) {
    QMessageBox::information(this, windowTitle(), tr("The README is not installed beside the program."));
    return;
  }
  if (!openUrl(url))
    QMessageBox::warning(this, windowTitle(), tr("Could not open %1").arg(url.toDisplayString()));
}

void TAboutMain::showEvent(QShowEvent* event) {
  // Half the dialog's size is taken from the centre of the parent's frame: with that centre at
  // (500, 400) and a size of 480 by 186, the dialog moves to (261, 308).
  if (parentWidget()) move(parentWidget()->frameGeometry().center() - rect().center());
  QDialog::showEvent(event);
  FormShow();
}

void TAboutMain::hideEvent(QHideEvent* event) {
  FormClose();
  QDialog::hideEvent(event);
}

bool TAboutMain::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested first because the cast is valid only for a mouse event. The click is
  // not swallowed here: the base class decides what is returned.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == LabelWebQEL) LabelWebQELClick();
    if (watched == LabelWebQELPro) LabelWebQELProClick();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quelstor::gui
