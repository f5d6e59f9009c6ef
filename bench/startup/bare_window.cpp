// The yardstick for the program's start: a plain Qt window that shows one picture, the main
// window's background, read from the committed GIF and shown at the same size.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setPixmap(QPixmap(QStringLiteral(":/skin/main/background.gif")));
    window.setFixedSize(window.sizeHint());
    window.show();
    return application.exec();
}
