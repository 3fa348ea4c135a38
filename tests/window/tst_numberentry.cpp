// Number entry on the real widgets: the key filter, the 18-character limit,
// the caption count, and the check or upgrade when the focus leaves the box.

#include "tests/window/formharness.h"
#include "window/classickeys.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>

namespace {
const QString kWrong = QStringLiteral("身份证号码输入有误,请改正");
const QString kPrior = QStringLiteral("110105194913010010"); // from 110105491301001
QString caption(const FormHarness &h, int count)
{
    return h.form->formTitle() + QString(20, u' ') + QString::number(count);
}
} // namespace

class TestNumberEntry : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty();
    void classicKeyCodes_data();
    void classicKeyCodes();
    void typedCharacterCodes_data();
    void typedCharacterCodes();
    void keyFilter_data();
    void keyFilter();
    void lengthLimit_data();
    void lengthLimit();
    void inputMethodMeetsTheFilter();
    void editingShortcutsWork();
    void captionCount();
    void keyUpOncePerKey();
    void leavingTheBox_data();
    void leavingTheBox();
    void wrongNumberKeepsFocusAndCaret_data();
    void wrongNumberKeepsFocusAndCaret();
    void correctNumberClearsWrongText();
    void popupsAndDeactivationAreNotLeaving();
    void databasePath();
};

void TestNumberEntry::startsEmpty()
{
    FormHarness h;
    QVERIFY(h.ready());
    for (const char *name : {"OldNo", "NewNo", "Borth", "Sex"})
        QVERIFY2(h.edit(name)->text().isEmpty(), name);
    for (const char *name : {"cSheng", "cShi", "cXian"}) {
        QVERIFY2(h.combo(name)->currentText().isEmpty(), name);
        QCOMPARE(h.combo(name)->count(), 0);
    }
    QVERIFY(h.status().isEmpty());
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Quvexa --- 查询客服QQ:") + QStringLiteral(QUVEXA_SUPPORT_NUMBER));
    QCOMPARE(h.form->formTitle(), h.form->windowTitle());
    QVERIFY(!h.form->holdsDatabase());
}

void TestNumberEntry::classicKeyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code"); // -1: no character
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("digit") << int(Qt::Key_7) << none << 55;
    QTest::newRow("keypad digit") << int(Qt::Key_0) << int(Qt::KeypadModifier) << 48;
    QTest::newRow("x") << int(Qt::Key_X) << none << 120;
    QTest::newRow("shift x") << int(Qt::Key_X) << shift << 88;
    QTest::newRow("a") << int(Qt::Key_A) << none << 97;
    QTest::newRow("space") << int(Qt::Key_Space) << none << 32;
    QTest::newRow("slash") << int(Qt::Key_Slash) << none << 47;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << 8;
    QTest::newRow("enter") << int(Qt::Key_Return) << none << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << 27;
    QTest::newRow("ctrl+b") << int(Qt::Key_B) << ctrl << 2;
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << -1;
    QTest::newRow("left") << int(Qt::Key_Left) << none << -1;
    QTest::newRow("home") << int(Qt::Key_Home) << none << -1;
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << -1;
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << shift << -1;
    QTest::newRow("alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << -1;
    QTest::newRow("full-width 2") << 0xFF12 << none << int(std::int16_t(0xFF12));
}

void TestNumberEntry::classicKeyCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    const auto result = window::classicKeyCode(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(result.has_value() ? int(*result) : -1, code);
}

void TestNumberEntry::typedCharacterCodes_data()
{
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("code");
    QTest::newRow("digit") << 0x37 << 55;
    QTest::newRow("full-width 0") << 0xFF10 << 48;
    QTest::newRow("full-width 9") << 0xFF19 << 57;
    QTest::newRow("full-width X") << 0xFF38 << 88;
    QTest::newRow("full-width x") << 0xFF58 << 120;
    QTest::newRow("full-width !, first of the forms") << 0xFF01 << 33;
    QTest::newRow("full-width ~, last of the forms") << 0xFF5E << 126;
    QTest::newRow("after the forms") << 0xFF5F << int(std::int16_t(0xFF5F));
    QTest::newRow("ideographic space") << 0x3000 << 32;
    QTest::newRow("Arabic-Indic 2 is no digit key") << 0x0662 << 0x0662;
}

void TestNumberEntry::typedCharacterCodes()
{
    QFETCH(int, character);
    QFETCH(int, code);
    QCOMPARE(int(window::classicKeyCode(QChar(char16_t(character)))), code);
}

void TestNumberEntry::keyFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters refused") << "abc"
                                     << "";
    QTest::newRow("digits and both x") << "12x3X"
                                       << "12x3X";
    QTest::newRow("space and punctuation refused") << "1 2-3/4:5"
                                                   << "12345";
    QTest::newRow("other letters refused") << "1A2w3Y"
                                           << "123";
}

void TestNumberEntry::keyFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), typed);
    QCOMPARE(h.oldNo()->text(), shown);
    // A character the keyboard map has no key for meets the filter too.
    QKeyEvent composed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"));
    QCoreApplication::sendEvent(h.oldNo(), &composed);
    QCOMPARE(h.oldNo()->text(), shown);
    // Enter and Esc are refused keys too: they press nothing.
    QSignalSpy clicks(h.button("Command1"), &QPushButton::clicked);
    QTest::keyClick(h.oldNo(), Qt::Key_Return);
    QTest::keyClick(h.oldNo(), Qt::Key_Escape);
    QCOMPARE(h.oldNo()->text(), shown);
    QCOMPARE(clicks.count(), 0);
}

void TestNumberEntry::lengthLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("after");
    const QString d17 = QStringLiteral("11010519491231002");
    const QString d18 = d17 + u'X';
    QTest::newRow("17 takes a digit") << d17 << int(Qt::Key_5) << false << d17 + u'5';
    QTest::newRow("18 refuses a digit") << d18 << int(Qt::Key_5) << false << d18;
    QTest::newRow("18 refuses x") << d18 << int(Qt::Key_X) << false << d18;
    QTest::newRow("18 takes backspace") << d18 << int(Qt::Key_Backspace) << false << d17;
    QTest::newRow("18 refuses over a selection") << d18 << int(Qt::Key_5) << true << d18;
    QTest::newRow("outer spaces are not counted") << "  " + d17 + "  " << int(Qt::Key_5) << false << "  " + d17 + "  5";
    QTest::newRow("inner spaces are counted") << "1 " + d17.left(16) << int(Qt::Key_5) << false << "1 " + d17.left(16);
}

void TestNumberEntry::lengthLimit()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(bool, selectAll);
    QFETCH(QString, after);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    h.oldNo()->setText(before); // put in directly
    if (selectAll)
        h.oldNo()->selectAll();
    QTest::keyClick(h.oldNo(), Qt::Key(key));
    QCOMPARE(h.oldNo()->text(), after);
}

void TestNumberEntry::inputMethodMeetsTheFilter()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    h.oldNo()->setText(QStringLiteral("1101051949123100"));
    // A Chinese input method commits a run of characters at once; only what
    // a typed key could add gets in (a full-width X is the key X), and the
    // limit still stops at 18.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("2a Ｘ9"));
    QCoreApplication::sendEvent(h.oldNo(), &commit);
    QCOMPARE(h.oldNo()->text(), QStringLiteral("11010519491231002X"));
}

void TestNumberEntry::editingShortcutsWork()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), QStringLiteral("123"));
    QTest::keyClick(h.oldNo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(h.oldNo(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(h.oldNo()->text().isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("123"));
    QApplication::clipboard()->setText(QStringLiteral(" 11 0a "));
    QTest::keyClick(h.oldNo(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(h.oldNo()->text(), QStringLiteral("110")); // typed, key by key (tst_paste)
    QTest::keyClick(h.oldNo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.oldNo()->text(), QStringLiteral("123")); // back to before the cut, as for typed keys
    QTest::keyClick(h.oldNo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(h.oldNo(), Qt::Key_Backspace);
    QTest::keyClicks(h.oldNo(), QStringLiteral("12"));
    QTest::keyClick(h.oldNo(), Qt::Key_Home);
    QTest::keyClick(h.oldNo(), Qt::Key_Delete);
    QCOMPARE(h.oldNo()->text(), QStringLiteral("2"));
}

void TestNumberEntry::captionCount()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), QStringLiteral("11010"));
    QCOMPARE(h.form->windowTitle(), caption(h, 5));
    QTest::keyClick(h.oldNo(), Qt::Key_A); // refused, still counted on release
    QCOMPARE(h.form->windowTitle(), caption(h, 5));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(h.oldNo(), Qt::Key_Backspace);
    QCOMPARE(h.form->windowTitle(), caption(h, 0));
    h.oldNo()->setText(QStringLiteral("  123  "));
    QTest::keyClick(h.oldNo(), Qt::Key_End);
    QCOMPARE(h.form->windowTitle(), caption(h, 3));
}

void TestNumberEntry::keyUpOncePerKey()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    // Held down: Qt reports release/press pairs marked as auto-repeat before
    // the real release; only the real release rewrites the caption.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(h.oldNo(), &press);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
    QCoreApplication::sendEvent(h.oldNo(), &repeatRelease);
    QCOMPARE(h.form->windowTitle(), h.form->formTitle());
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
    QCoreApplication::sendEvent(h.oldNo(), &repeatPress);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(h.oldNo(), &release);
    QCOMPARE(h.oldNo()->text(), QStringLiteral("11"));
    QCOMPARE(h.form->windowTitle(), caption(h, 2));
}

void TestNumberEntry::leavingTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("placed");   // a text typing cannot produce, put in directly
    QTest::addColumn<QString>("newNo"); // after a prior number was accepted
    QTest::addColumn<QString>("status");

    QTest::newRow("15 digits upgraded") << "110105491231002" << false << "11010519491231002X"
                                        << "";
    QTest::newRow("18 with check X copied") << "11010519491231002X" << false << "11010519491231002X"
                                            << "";
    QTest::newRow("18 with check 0 copied") << "110105194913010010" << false << kPrior << "";
    QTest::newRow("lower-case x is wrong") << "11010519491231002x" << false << kPrior << kWrong;
    QTest::newRow("wrong check digit") << "110105194912310021" << false << kPrior << kWrong;
    QTest::newRow("17 digits ending in their check") << "11010519491230015" << false << kPrior << kWrong;
    QTest::newRow("16 digits") << "1101051949123100" << false << kPrior << kWrong;
    QTest::newRow("one digit") << "1" << false << kPrior << kWrong;
    QTest::newRow("X inside 18") << "1101051949123100X2" << false << kPrior << kWrong;
    QTest::newRow("15 with x") << "11010549123100x" << false << kPrior << kWrong;
    QTest::newRow("19, first 17 and last agree") << "1101051949123100299X" << true << kPrior << kWrong;
    QTest::newRow("15 with a space") << " 11010549123100" << true << kPrior << kWrong;
    QTest::newRow("18 with outer spaces") << " 11010519491231002X " << true << kPrior << kWrong;
    QTest::newRow("tab-padded 15") << "\t110105491231002" << true << kPrior << kWrong;
    QTest::newRow("empty box lets go") << "" << false << kPrior << "";
    QTest::newRow("spaces only let go") << "   " << true << kPrior << "";
}

void TestNumberEntry::leavingTheBox()
{
    QFETCH(QString, text);
    QFETCH(bool, placed);
    QFETCH(QString, newNo);
    QFETCH(QString, status);
    FormHarness h;
    QVERIFY(h.ready());
    h.enter(QStringLiteral("110105491301001"));
    QCOMPARE(h.newNo()->text(), kPrior);
    QCOMPARE(h.focus(), h.widget("Command1"));

    if (placed) {
        h.place(text);
    } else {
        h.clickInto(h.oldNo());
        QTest::keyClick(h.oldNo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(h.oldNo(), Qt::Key_Backspace);
        h.enter(text);
    }
    QCOMPARE(h.oldNo()->text(), text);
    QCOMPARE(h.newNo()->text(), newNo);
    QCOMPARE(h.status(), status);
    QCOMPARE(h.focus(), status.isEmpty() ? h.widget("Command1") : h.widget("OldNo"));
}

void TestNumberEntry::wrongNumberKeepsFocusAndCaret_data()
{
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("tab") << "tab";
    QTest::newRow("shift+tab") << "backtab";
    QTest::newRow("click a placeholder box") << "click";
}

void TestNumberEntry::wrongNumberKeepsFocusAndCaret()
{
    QFETCH(QString, leaveBy);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), QStringLiteral("11010519491231002x"));
    h.oldNo()->setCursorPosition(3);
    if (leaveBy == u"tab")
        QTest::keyClick(h.oldNo(), Qt::Key_Tab);
    else if (leaveBy == u"backtab")
        QTest::keyClick(h.oldNo(), Qt::Key_Backtab, Qt::ShiftModifier);
    else
        h.clickInto(h.widget("Text1"));
    QCOMPARE(h.status(), kWrong);
    QCOMPARE(h.focus(), h.widget("OldNo"));
    QCOMPARE(h.oldNo()->cursorPosition(), 18);
    QVERIFY(!h.oldNo()->hasSelectedText());
    QVERIFY(h.newNo()->text().isEmpty());
    // Typing goes on at the end of the number.
    QTest::keyClick(h.oldNo(), Qt::Key_Backspace);
    QTest::keyClicks(h.oldNo(), QStringLiteral("X"));
    QCOMPARE(h.oldNo()->text(), QStringLiteral("11010519491231002X"));
}

void TestNumberEntry::correctNumberClearsWrongText()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.enter(QStringLiteral("11010519491231002x"));
    QCOMPARE(h.status(), kWrong);
    QTest::keyClick(h.oldNo(), Qt::Key_Backspace);
    QTest::keyClicks(h.oldNo(), QStringLiteral("X"));
    QTest::keyClick(h.oldNo(), Qt::Key_Tab);
    QVERIFY(h.status().isEmpty());
    QCOMPARE(h.newNo()->text(), QStringLiteral("11010519491231002X"));
}

void TestNumberEntry::popupsAndDeactivationAreNotLeaving()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), QStringLiteral("123"));

    // A popup (the box's own context menu is one) takes the focus for a while.
    QMenu menu(h.form.get());
    menu.addAction(QStringLiteral("Paste"));
    menu.popup(h.oldNo()->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    QVERIFY(h.status().isEmpty());

    // Another window is activated: the box is not left.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(h.status().isEmpty());
    h.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
    QCOMPARE(h.focus(), h.widget("OldNo"));
    QVERIFY(h.status().isEmpty());

    // Leaving for another control of the window is.
    QTest::keyClick(h.oldNo(), Qt::Key_Tab);
    QCOMPARE(h.status(), kWrong);
}

void TestNumberEntry::databasePath()
{
    FormHarness h;
    QVERIFY(h.ready());
    // The system's own separators, as the program names the file to a user.
    const QString expected = QDir::toNativeSeparators(h.dir.path() + QStringLiteral("/sfzq6.mdb"));
    QCOMPARE(h.form->dbFile(), expected);
    QCOMPARE(h.form->connStr(),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + expected
                 + QStringLiteral(";Persist Security Info=False"));
    Form1 fromRoot(QStringLiteral("/"));
    QCOMPARE(fromRoot.dbFile(), QDir::toNativeSeparators(QStringLiteral("//sfzq6.mdb")));
}

QTEST_MAIN(TestNumberEntry)
#include "tst_numberentry.moc"
