#include "built_in_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QString>
#include <fontconfig/fontconfig.h>

namespace {

// No font folders and no caches: the one font comes from the resource file. The rendering
// settings are those Debian's own configuration gives, spelled out, so that the text looks
// alike whatever the machine's configuration says.
constexpr char kFontConfiguration[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
  </match>
</fontconfig>
)";

void useOwnFontConfiguration()
{
    FcConfig* configuration = FcConfigCreate();
    if (!configuration)
        return; // the system's configuration then serves, only more slowly
    if (FcConfigParseAndLoadFromMemory(configuration,
                                       reinterpret_cast<const FcChar8*>(kFontConfiguration),
                                       FcTrue))
        FcConfigSetCurrent(configuration); // which holds a reference of its own
    FcConfigDestroy(configuration);
}

// Message boxes and menus read as the desktop's do: in a proportional font, at the size of
// its dialogs.
void useProportionalFontForBoxesAndMenus()
{
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LendlistSans-Regular.ttf")) < 0)
        return;
    const QFont sans = proportionalFont();
    QApplication::setFont(sans, "QMessageBox");
    QApplication::setFont(sans, "QMenu");
}

} // namespace

bool useBuiltInFont()
{
    useOwnFontConfiguration();
    useProportionalFontForBoxesAndMenus();
    return QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LendlistMono-Regular.ttf"))
           >= 0;
}

QFont fixedPitchFont()
{
    QFont font(QStringLiteral("Lendlist Mono"));
    font.setPixelSize(13);
    return font;
}

QFont proportionalFont()
{
    QFont font(QStringLiteral("Lendlist Sans"));
    font.setPointSize(9);
    return font;
}
