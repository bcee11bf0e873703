#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("QEL  2021");
  QLabel placeholder("QEL 2021");
  placeholder.show();
  return app.exec();
}
