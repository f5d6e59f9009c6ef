#include "built_in_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResource>
#include <QString>
#include <fontconfig/fontconfig.h>

namespace lendlist {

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
    if (FcConfigParseAndLoadFromMemory(
            configuration, reinterpret_cast<const FcChar8*>(kFontConfiguration), FcTrue))
        FcConfigSetCurrent(configuration); // which holds a reference of its own
    FcConfigDestroy(configuration);
}

// Given as bytes, not as its resource path: a font known by a path is opened again by that path
// when its face is loaded, and nothing of the working folder may ever be read as a font.
bool registerFont(const QString& resourcePath)
{
    return QFontDatabase::addApplicationFontFromData(QResource(resourcePath).uncompressedData()) >=
           0;
}

// Message boxes and menus read as the desktop's do: in a proportional font, at the size of
// its dialogs.
void useProportionalFontForBoxesAndMenus()
{
    const QFont sans = proportionalFont();
    QApplication::setFont(sans, "QMessageBox");
    QApplication::setFont(sans, "QMenu");
    registerFont(QStringLiteral(":/fonts/LendlistSans-Regular.ttf"));
}

} // namespace

bool useBuiltInFont()
{
    useOwnFontConfiguration();
    useProportionalFontForBoxesAndMenus();
    return registerFont(QStringLiteral(":/fonts/LendlistMono-Regular.ttf"));
}

QFont fixedPitchFont()
{
    QFont font(QStringLiteral("Lendlist Mono"));
    font.setPixelSize(13);
    // Full hinting rounds each advance to whole pixels: 8 at 13 pixels, as the skin's column
    // heading expects, so every character cell starts on a pixel and is drawn alike. Asked of
    // the font itself, it holds whatever the desktop's settings and at every scale factor
    // (where the font system's default is no hinting at all).
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont proportionalFont()
{
    QFont font(QStringLiteral("Lendlist Sans"));
    font.setPointSize(9);
    return font;
}

} // namespace lendlist
