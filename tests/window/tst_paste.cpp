// Pasting is typing: text pasted into the number box, by any of the ways a
// user pastes or drops it, goes in as if its characters had been typed one
// after the other through the key filter and the 18-character limit.

#include "tests/window/formharness.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>

namespace {

const QString kWrong = QStringLiteral("身份证号码输入有误,请改正");
const QString d18 = QStringLiteral("11010519491231002X");

QString caption(const FormHarness &h, qsizetype count)
{
    return h.form->formTitle() + QString(20, u' ') + QString::number(count);
}

// Pastes the clipboard's text into OldNo the way named.
bool pasteBy(const FormHarness &h, const QString &way)
{
    QLineEdit *box = h.oldNo();
    if (way == u"ctrl+v") {
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (way == u"shift+insert") {
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == u"context menu") {
        const QPoint at(5, box->height() / 2);
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QCoreApplication::sendEvent(box, &open);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        // The item's mnemonic, as a user picks it from the keyboard.
        QTest::keyClick(menu, Qt::Key_P);
        return QApplication::activePopupWidget() == nullptr;
    } else if (way == u"input method") {
        QInputMethodEvent commit;
        commit.setCommitString(QApplication::clipboard()->text());
        QCoreApplication::sendEvent(box, &commit);
    } else {
        return false;
    }
    return true;
}

} // namespace

class TestPaste : public QObject
{
    Q_OBJECT

private slots:
    void pasteIsTyping_data();
    void pasteIsTyping();
    void pastedNumberIsAccepted_data();
    void pastedNumberIsAccepted();
    void dropIsTyping_data();
    void dropIsTyping();
    void filesAreNotText();
    void undoTakesBackThePaste();
};

void TestPaste::pasteIsTyping_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("typed");   // typed into the box first
    QTest::addColumn<int>("selectFrom");  // -1: no selection, cursor at the end
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");

    struct Case {
        const char *name;
        QString typed;
        int selectFrom, selectLength;
        QString pasted, after;
    };
    const Case cases[] = {
        {"grouping spaces", "", -1, 0, "110105 19491231 002X", d18},
        {"hyphens and a trailing space", "", -1, 0, "110105-19491231-002X ", d18},
        {"full-width digits and X", "", -1, 0, "１１０１０５１９４９１２３１００２Ｘ", d18},
        {"full-width x stays lower-case", "", -1, 0, "１１０１０５１９４９１２３１００２ｘ", "11010519491231002x"},
        {"letters, tabs and line ends refused", "", -1, 0, "ID:\t110105491231002.\r\n", "110105491231002"},
        {"stops at 18", "", -1, 0, d18 + "999", d18},
        {"a megabyte stops at 18", "", -1, 0, QString(1 << 20, u'7'), QString(18, u'7')},
        {"goes on after typed digits", "1101", -1, 0, "05 1949 1231 002X 9", d18},
        {"first accepted key replaces the selection", "999999", 0, 6, " 110105", "110105"},
        {"selection stays when nothing is accepted", "123", 0, 3, "abc -", "123"},
        {"selection in the middle", "1101059949", 6, 2, "-19-", "1101051949"},
        {"18 in the box refuse even over a selection", d18, 0, 18, "110105491231002", d18},
    };
    for (const char *way : {"ctrl+v", "shift+insert", "context menu", "input method"}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", way, c.name)
                << QString::fromLatin1(way) << c.typed << c.selectFrom << c.selectLength << c.pasted << c.after;
        }
    }
}

void TestPaste::pasteIsTyping()
{
    QFETCH(QString, way);
    QFETCH(QString, typed);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), typed);
    QCOMPARE(h.oldNo()->text(), typed);
    if (selectFrom >= 0)
        h.oldNo()->setSelection(selectFrom, selectLength);
    QApplication::clipboard()->setText(pasted);
    QVERIFY(pasteBy(h, way));
    QCOMPARE(h.oldNo()->text(), after);
    QCOMPARE(h.form->windowTitle(), caption(h, after.size()));
    QCOMPARE(h.focus(), h.widget("OldNo"));
    QVERIFY(h.status().isEmpty());
}

void TestPaste::pastedNumberIsAccepted_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<QString>("status");
    QTest::newRow("18 from a table cell") << "110105 19491231 002X\t" << d18 << "";
    QTest::newRow("15 in full-width digits") << "１１０１０５４９１２３１００２" << d18 << "";
    QTest::newRow("15 with outer spaces") << "  110105491231002 " << d18 << "";
    QTest::newRow("wrong check character") << "110105-19491231-0021" << "" << kWrong;
}

// What leaving the box makes of a pasted number is what it makes of the
// same number typed.
void TestPaste::pastedNumberIsAccepted()
{
    QFETCH(QString, pasted);
    QFETCH(QString, newNo);
    QFETCH(QString, status);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(h.oldNo(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(h.oldNo(), Qt::Key_Tab);
    QCOMPARE(h.newNo()->text(), newNo);
    QCOMPARE(h.status(), status);
}

void TestPaste::dropIsTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("dropAt"); // character position; -1: past the end
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("after");
    QTest::newRow("grouped number") << "" << -1 << "110105 19491231 002X" << d18;
    QTest::newRow("full-width number") << "" << -1 << "１１０１０５１９４９１２３１００２Ｘ" << d18;
    QTest::newRow("stops at 18") << "" << -1 << QString(200, u'1') << QString(18, u'1');
    QTest::newRow("where it is dropped") << "11010549002" << 8 << " 1231 " << "110105491231002";
    QTest::newRow("18 in the box refuse it") << d18 << 3 << "123" << d18;
}

void TestPaste::dropIsTyping()
{
    QFETCH(QString, typed);
    QFETCH(int, dropAt);
    QFETCH(QString, dropped);
    QFETCH(QString, after);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), typed);
    h.oldNo()->selectAll(); // a drop does not replace the selection
    QPoint at(h.oldNo()->width() - 3, h.oldNo()->height() / 2);
    if (dropAt >= 0) {
        h.oldNo()->setCursorPosition(dropAt);
        at = h.oldNo()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        h.oldNo()->selectAll();
    }
    QMimeData data;
    data.setText(dropped);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.oldNo(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.oldNo(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(h.oldNo()->text(), after);
    QCOMPARE(h.form->windowTitle(), caption(h, after.size()));
}

// A file dragged onto the box is no text for it, whatever digits its name
// holds: the box refuses the drag and leaves it to the window, which takes
// only lists (tst_listdrop.cpp), not a picture.
void TestPaste::filesAreNotText()
{
    FormHarness h;
    QVERIFY(h.ready());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/110105491231002.png"))});
    data.setText(QStringLiteral("/tmp/110105491231002.png"));
    const QPoint at(5, h.oldNo()->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.oldNo(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(h.oldNo(), &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(h.oldNo()->text().isEmpty());
}

// Undo takes back a paste as it takes back the same characters typed.
void TestPaste::undoTakesBackThePaste()
{
    const QString pasted = QStringLiteral("05 1949 1231 002X");
    QString undone[2];
    for (int typing = 0; typing < 2; ++typing) {
        FormHarness h;
        QVERIFY(h.ready());
        h.clickInto(h.oldNo());
        QTest::keyClicks(h.oldNo(), QStringLiteral("11"));
        QTest::keyClick(h.oldNo(), Qt::Key_Left); // ends an undo step
        QTest::keyClick(h.oldNo(), Qt::Key_End);
        QTest::keyClicks(h.oldNo(), QStringLiteral("01"));
        if (typing) {
            QTest::keyClicks(h.oldNo(), pasted);
        } else {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(h.oldNo(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(h.oldNo()->text(), d18);
        QTest::keyClick(h.oldNo(), Qt::Key_Z, Qt::ControlModifier);
        undone[typing] = h.oldNo()->text();
    }
    QCOMPARE(undone[0], undone[1]);
    QCOMPARE(undone[0], QStringLiteral("11"));
}

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
