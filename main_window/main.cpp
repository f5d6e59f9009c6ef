#include "application.h"
#include "built_in_font.h"
#include "command_line.h"
#include "descriptor_reserve.h"
#include "main_window.h"
#include "standard_streams.h"
#include "ways_out.h"
#include "whole_scale.h"
#include "window_system_start.h"

#include "widgets/assistive_technology_switch.h"

#include <csignal>
#include <optional>

using namespace lendlist;

int main(int argc, char** argv)
{
    openMissingStandardStreams();
    // Answered in a terminal, with no display needed and no window opened.
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;

    // A file-size limit must turn into a write error, not end the program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before anything else: a termination signal must never find the program without them.
    WaysOut::catchTerminationSignals();
    // Before the display connection and the data file: the reserve holds low numbers, below any
    // open-file limit that leaves the program running.
    DescriptorReserve::fill();

    // Whole device pixels per window pixel only: the skin is pixel art with a colour-key
    // outline, which stays crisp at 1x and 2x but blurs and frays at 1.25 or 1.5. Rounding to
    // the nearest gives a 150% screen the 2x pictures, larger rather than smaller than asked.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    roundScaleFactorsInEnvironment();    // the factors a user or a desktop sets, the same way
    WindowSystemStart windowSystemStart; // one line and exit code 1 where there is no display
    Application application(argc, argv);
    windowSystemStart.connected();
    followAssistiveTechnologySwitch();
    useBuiltInFont();

    // Made before the main window, whose start-up error box runs an event loop of its own in
    // which a signal may arrive.
    WaysOut waysOut;
    MainWindow window;
    waysOut.attach([&window](bool goingOn) { return window.saveOnWayOut(goingOn); },
                   window.entries(), window);

    int code = 0;
    if (!waysOut.ended()) {
        window.show();
        code = application.exec();
    }
    return waysOut.finish(code);
}
