#include "Unit1.h"
#include "Unit2.h"
#include "application.h"
#include "built_in_font.h"
#include "session_end.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit must turn into a write error, not end the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);

    // Whole device pixels per window pixel only: the skin is pixel art with a colour-key
    // outline, which stays crisp at 1x and 2x but blurs and frays at 1.25 or 1.5. Rounding to
    // the nearest gives a 150% screen the 2x pictures, larger rather than smaller than asked.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    Application application(argc, argv);
    useBuiltInFont();

    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    SessionEnd sessionEnd([] { return Form1->saveAtSessionEnd(); });

    Form1->show();
    const int code = application.exec();
    delete Form1; // and Form2 with it
    return code;
}
