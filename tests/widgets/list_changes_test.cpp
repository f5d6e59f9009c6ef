// Which entries a change of the sorted list removed and added, told from the lines before and
// after it: each letter below stands for a line's hash, equal letters for equal lines.

#include "widgets/list_changes.h"

#include <QTest>

#include <vector>

using namespace lendlist;

namespace {

// Gives each letter its character code as a hash, so equal letters stand for equal lines. The loop
// stops at the terminating zero, so "" gives an empty list.
std::vector<std::size_t> lines(const char* letters)
{
    std::vector<std::size_t> hashes;
    for (const char* letter = letters; *letter; ++letter)
        hashes.push_back(static_cast<std::size_t>(*letter));
    return hashes;
}

} // namespace

class ListChangesTest : public QObject {
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
};

void ListChangesTest::changes_data()
{
    // `before` and `after` are the lists of lines, one letter per line.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // `known` says whether `findListChanges` could account for the change. `removed` holds
    // positions in `before`, `added` positions in `after`. For "abcde" to "bd", a, c and e went,
    // at positions 0, 2 and 4.
    QTest::addColumn<bool>("known");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("added");

    QTest::newRow("same lines") << QByteArray("abc") << QByteArray("abc") << true << QList<int>()
                                << QList<int>();
    QTest::newRow("delete of scattered entries")
        << QByteArray("abcde") << QByteArray("bd") << true << QList<int>{0, 2, 4} << QList<int>();
    QTest::newRow("delete of every entry")
        << QByteArray("ab") << QByteArray("") << true << QList<int>{0, 1} << QList<int>();
    // Of two equal lines, the one at position 1 is reported as removed, not the one at position 0.
    QTest::newRow("one of two equal entries deleted")
        << QByteArray("aab") << QByteArray("ab") << true << QList<int>{1} << QList<int>();
    QTest::newRow("entry added between")
        << QByteArray("ac") << QByteArray("abc") << true << QList<int>() << QList<int>{1};
    QTest::newRow("first entries")
        << QByteArray("") << QByteArray("ab") << true << QList<int>() << QList<int>{0, 1};
    // "xabc" to "abyc": x went from position 0, and y came in at position 2 of the new list, after
    // a and b.
    QTest::newRow("edit that sorts later")
        << QByteArray("xabc") << QByteArray("abyc") << true << QList<int>{0} << QList<int>{2};
    QTest::newRow("edit that sorts earlier")
        << QByteArray("abx") << QByteArray("yab") << true << QList<int>{2} << QList<int>{0};
    // An edit that keeps its place shows as a removal and an addition at the same position.
    QTest::newRow("edit in place")
        << QByteArray("axc") << QByteArray("ayc") << true << QList<int>{1} << QList<int>{1};
    QTest::newRow("edit that changes nothing")
        << QByteArray("abc") << QByteArray("abc") << true << QList<int>() << QList<int>();
    // When `known` is false the positions are not compared. The empty lists on these rows only
    // fill their columns.
    QTest::newRow("whole new list")
        << QByteArray("ab") << QByteArray("cde") << false << QList<int>() << QList<int>();
    QTest::newRow("two entries swapped for two others")
        << QByteArray("abcd") << QByteArray("xbcy") << false << QList<int>() << QList<int>();
}

void ListChangesTest::changes()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, known);
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, added);

    const ListChanges changes =
        findListChanges(lines(before.constData()), lines(after.constData()));
    QCOMPARE(changes.known, known);
    // `removed` and `added` mean nothing when the change is unknown, so the row ends here.
    if (!known)
        return;
    // `ListChanges` holds the positions in some container. They are copied into a `QList` so they
    // can be compared with the row's expected list in order.
    QCOMPARE(QList<int>(changes.removed.begin(), changes.removed.end()), removed);
    QCOMPARE(QList<int>(changes.added.begin(), changes.added.end()), added);
}

// No `QApplication` is created: the function under test works on plain hash vectors.
QTEST_APPLESS_MAIN(ListChangesTest)
#include "list_changes_test.moc"
