#include "whole_scale.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace lendlist {

namespace {

// "1.5" -> "2", "1.25" -> "1"; what is no number stays as it is, for Qt to refuse.
QByteArray wholeFactor(const QByteArray& factor)
{
    bool isNumber = false;
    const double value = factor.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value) || value <= 0)
        return factor;
    return QByteArray::number(std::max(1.0, std::floor(value + 0.5)), 'f', 0);
}

void roundVariable(const char* name, bool perScreen)
{
    if (!qEnvironmentVariableIsSet(name))
        return;
    const QByteArray value = qgetenv(name);
    QList<QByteArray> parts = perScreen ? value.split(';') : QList<QByteArray>{value};
    for (QByteArray& part : parts) {
        // A screen's factor is given alone ("1.5"), or after the screen's name ("DP-1=1.5").
        const qsizetype equals = part.indexOf('=');
        part = equals < 0 ? wholeFactor(part)
                          : part.left(equals + 1) + wholeFactor(part.mid(equals + 1));
    }
    const QByteArray rounded = parts.join(';');
    if (rounded != value)
        qputenv(name, rounded);
}

} // namespace

void roundScaleFactorsInEnvironment()
{
    roundVariable("QT_SCALE_FACTOR", false);
    roundVariable("QT_SCREEN_SCALE_FACTORS", true);
}

} // namespace lendlist
