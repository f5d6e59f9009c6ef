#include "hidpi_pictures.h"

#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

void useHiDpiPictures(QWidget* window, const QString& skinFolder)
{
    // The rounding policy keeps the ratio whole, so this is 2 or more; a ratio forced in
    // between by the user gets the 2x drawing scaled down, which still beats the 1x one
    // scaled up.
    if (window->devicePixelRatio() < 1.5)
        return;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        const QPixmap picture = label->pixmap();
        if (picture.isNull())
            continue;
        QPixmap sharp(QStringLiteral(":/skin/%1/%2@2x.gif").arg(skinFolder, label->objectName()));
        if (sharp.size() != picture.size() * 2)
            continue;
        sharp.setDevicePixelRatio(2);
        label->setPixmap(sharp);
    }
}
