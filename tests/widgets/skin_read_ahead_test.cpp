// Pictures read ahead on a thread of their own are the pictures a plain read gives, each handed
// out once; whatever was not read ahead is read where it is asked for.

#include "widgets/skin_picture.h"
#include "widgets/skin_read_ahead.h"

#include <QImage>
#include <QTest>

namespace {

const QString kBackground = QStringLiteral(":/skin/main/background.gif");
const QString kWindowButtons = QStringLiteral(":/skin/main/window-buttons.gif");
const QString kIcon = QStringLiteral(":/skin/icon/emblem-16.png");
const QString kNewLit = QStringLiteral(":/skin/main/new-lit.gif");

} // namespace

class SkinReadAheadTest : public QObject {
    Q_OBJECT

private slots:
    void handsOutWhatAPlainReadGives();
    void aPictureThatCannotBeReadStaysNull();
};

void SkinReadAheadTest::handsOutWhatAPlainReadGives()
{
    SkinReadAhead ahead({kIcon, kBackground, kWindowButtons});
    // Asked for out of the order they are read in: the second waits for its turn.
    QCOMPARE(skinImage(kWindowButtons), QImage(kWindowButtons));
    QCOMPARE(skinImage(kBackground), QImage(kBackground));
    QCOMPARE(skinPixmap(kIcon, 1).toImage(), QPixmap(kIcon).toImage());
    QVERIFY(!SkinReadAhead::take(kBackground));            // handed out already
    QCOMPARE(skinImage(kBackground), QImage(kBackground)); // so read again
    QVERIFY(!SkinReadAhead::take(kNewLit));                // never asked for
    QCOMPARE(skinImage(kNewLit), QImage(kNewLit));
}

void SkinReadAheadTest::aPictureThatCannotBeReadStaysNull()
{
    const QString missing = QStringLiteral(":/skin/main/missing.gif");
    {
        SkinReadAhead ahead({missing, kBackground});
        QVERIFY(skinImage(missing).isNull());
        QCOMPARE(skinImage(kBackground), QImage(kBackground));
    }
    QVERIFY(!SkinReadAhead::take(kBackground)); // gone with its reader
}

QTEST_MAIN(SkinReadAheadTest)
#include "skin_read_ahead_test.moc"
