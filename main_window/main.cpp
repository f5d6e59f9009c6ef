#include "Unit1.h"
#include "Unit2.h"
#include "application.h"
#include "session_end.h"

#include <QFontDatabase>
#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit must turn into a write error, not end the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);

    Application application(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationMono-Regular.ttf"));

    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    SessionEnd sessionEnd([] { return Form1->saveAtSessionEnd(); });

    Form1->show();
    const int code = application.exec();
    delete Form1; // and Form2 with it
    return code;
}
