// The window as designed: every control's place, state and tab order, the
// window's frame, the focus moves out of the number box, and the card
// picture drawn beneath the controls.

#include "tests/window/formharness.h"

#include <QAccessible>

namespace {
const QString kWrong = QStringLiteral("身份证号码输入有误,请改正");
}

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void placeholdersKeepTheirMasks();
    void windowFrame();
    void tabOrder();
    void focusLeavesTheNumberBox_data();
    void focusLeavesTheNumberBox();
    void disabledBoxesTakeNoFocus();
    void statusLine();
    void accessibleRoles();
    void cardPicture();
};

void TestLayout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry"); // pixels at 96 dpi
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("OldNo") << "OldNo"
                           << "QLineEdit" << QRect(160, 72, 201, 18) << true << "公民身份号码";
    QTest::newRow("NewNo") << "NewNo"
                           << "QLineEdit" << QRect(160, 96, 201, 18) << false << "18位";
    QTest::newRow("Text1") << "Text1"
                           << "QLineEdit" << QRect(160, 120, 105, 26) << true << "姓名";
    QTest::newRow("Sex") << "Sex"
                         << "QLineEdit" << QRect(160, 152, 89, 18) << false << "性别";
    QTest::newRow("Text2") << "Text2"
                           << "QLineEdit" << QRect(160, 176, 89, 25) << true << "民族";
    QTest::newRow("Borth") << "Borth"
                           << "QLineEdit" << QRect(160, 208, 145, 18) << false << "出生日期";
    QTest::newRow("cSheng") << "cSheng"
                            << "QComboBox" << QRect(160, 232, 113, 20) << false << "户籍地（省）";
    QTest::newRow("cShi") << "cShi"
                          << "QComboBox" << QRect(272, 232, 81, 20) << false << "户籍地（市）";
    QTest::newRow("cXian") << "cXian"
                           << "QComboBox" << QRect(160, 256, 369, 20) << false << "户籍登记地址";
    QTest::newRow("Text6") << "Text6"
                           << "QLineEdit" << QRect(160, 280, 121, 18) << true << "出生地";
    QTest::newRow("Text5") << "Text5"
                           << "QLineEdit" << QRect(160, 296, 121, 18) << true << "籍贯";
    QTest::newRow("Text4") << "Text4"
                           << "QLineEdit" << QRect(160, 320, 121, 18) << true << "户籍地县级公安机关";
    QTest::newRow("Text3") << "Text3"
                           << "QLineEdit" << QRect(160, 336, 121, 18) << true << "户籍地派出所";
    QTest::newRow("State") << "State"
                           << "QLabel" << QRect(-8, 376, 580, 20) << true << "当前状态";
    QTest::newRow("Command1") << "Command1"
                              << "QPushButton" << QRect(240, 400, 89, 33) << true << "查询";
}

void TestLayout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(QString, accessibleName);
    FormHarness h;
    QVERIFY(h.ready());
    QWidget *w = h.widget(name.toLatin1().constData());
    QVERIFY(w);
    QVERIFY(w->inherits(kind.toLatin1().constData()));
    QCOMPARE(w->parentWidget(), h.form.get());
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->isEnabled(), enabled);
    QVERIFY(w->isVisible());
    QCOMPARE(w->accessibleName(), accessibleName);
}

void TestLayout::placeholdersKeepTheirMasks()
{
    FormHarness h;
    QVERIFY(h.ready());
    QCOMPARE(h.edit("Text1")->text(), QStringLiteral("****"));
    QCOMPARE(h.edit("Text2")->text(), QStringLiteral("**族"));
    for (const char *name : {"Text3", "Text4", "Text5", "Text6"})
        QCOMPARE(h.edit(name)->text(), QStringLiteral("**********"));
    QCOMPARE(h.button("Command1")->text(), QStringLiteral("查 询"));
    // A query leaves what the user typed into a placeholder alone.
    h.clickInto(h.edit("Text1"));
    QTest::keyClicks(h.edit("Text1"), QStringLiteral("abc"));
    QTest::mouseClick(h.button("Command1"), Qt::LeftButton);
    QCOMPARE(h.edit("Text1")->text(), QStringLiteral("abc****"));
}

void TestLayout::windowFrame()
{
    FormHarness h;
    QVERIFY(h.ready());
    QCOMPARE(h.form->size(), QSize(574, 440));
    QCOMPARE(h.form->minimumSize(), QSize(574, 440));
    QCOMPARE(h.form->maximumSize(), QSize(574, 440));
    const Qt::WindowFlags flags = h.form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!h.form->windowIcon().isNull());
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Quvexa --- 查询客服QQ:") + QStringLiteral(QUVEXA_SUPPORT_NUMBER));
    // Centred on the screen, frame and caption included.
    const QRect screen = h.form->screen()->availableGeometry();
    QVERIFY(qAbs(h.form->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(h.form->frameGeometry().center().y() - screen.center().y()) <= 1);
}

void TestLayout::tabOrder()
{
    FormHarness h;
    QVERIFY(h.ready());
    const QStringList expected = {"OldNo", "NewNo", "Command1", "Sex",   "Borth", "cSheng", "cShi", "cXian",
                                  "Text1", "Text2", "Text3",    "Text4", "Text5", "Text6",  "State"};
    QStringList chain;
    QWidget *w = h.widget("OldNo");
    do {
        if (w->parentWidget() == h.form.get() && expected.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != h.widget("OldNo"));
    QCOMPARE(chain, expected);

    // Tab from the button runs through the focusable controls and back.
    h.enter(QStringLiteral("110105491231002"));
    QStringList visited;
    for (int i = 0; i < 8; ++i) {
        visited << h.focus()->objectName();
        QTest::keyClick(h.focus(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{"Command1", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "OldNo"}));
}

void TestLayout::focusLeavesTheNumberBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lands");
    QTest::addColumn<QString>("status");
    QTest::newRow("tab, good number") << int(Qt::Key_Tab) << "110105491231002"
                                      << "Command1"
                                      << "";
    QTest::newRow("shift+tab, good number") << int(Qt::Key_Backtab) << "110105491231002"
                                            << "Text6"
                                            << "";
    QTest::newRow("tab, wrong number") << int(Qt::Key_Tab) << "1101054912310"
                                       << "OldNo" << kWrong;
    QTest::newRow("shift+tab, wrong number") << int(Qt::Key_Backtab) << "1101054912310"
                                             << "OldNo" << kWrong;
}

void TestLayout::focusLeavesTheNumberBox()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, lands);
    QFETCH(QString, status);
    FormHarness h;
    QVERIFY(h.ready());
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), typed);
    QTest::keyClick(h.oldNo(), Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(h.focus()->objectName(), lands);
    QCOMPARE(h.status(), status);
    QCOMPARE(h.newNo()->text().isEmpty(), !status.isEmpty());
}

void TestLayout::disabledBoxesTakeNoFocus()
{
    FormHarness h;
    QVERIFY(h.ready());
    h.enter(QStringLiteral("110105491231002"));
    QTest::mouseClick(h.button("Command1"), Qt::LeftButton);
    for (const char *name : {"NewNo", "Sex", "Borth", "cSheng", "cShi", "cXian"}) {
        QWidget *w = h.widget(name);
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
        QCOMPARE(h.focus(), h.widget("Command1"));
    }
    QVERIFY(!h.newNo()->hasSelectedText());
    QVERIFY(!h.edit("Borth")->hasSelectedText());
}

void TestLayout::statusLine()
{
    FormHarness h;
    QVERIFY(h.ready());
    QLabel *state = h.label("State");
    QCOMPARE(state->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(state->autoFillBackground());
    QCOMPARE(state->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(state->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(state->focusPolicy(), Qt::NoFocus);
}

void TestLayout::accessibleRoles()
{
    FormHarness h;
    QVERIFY(h.ready());
    QAccessibleInterface *state = QAccessible::queryAccessibleInterface(h.label("State"));
    QVERIFY(state);
    QCOMPARE(state->role(), QAccessible::StatusBar);
    QCOMPARE(state->text(QAccessible::Name), QStringLiteral("当前状态"));
    QVERIFY(state->textInterface());

    // The text a screen reader reads is the status text, as the description
    // and through the Text interface; the name keeps saying what the line is.
    // That it is announced when it changes is shown over AT-SPI
    // (tst_statusline_atspi.py): offscreen, Qt sends no accessibility events.
    QCOMPARE(state->text(QAccessible::Description), QString());
    QCOMPARE(state->textInterface()->characterCount(), 0);
    h.enter(QStringLiteral("11010519491231002x"));
    const QString wrong = QStringLiteral("身份证号码输入有误,请改正");
    QCOMPARE(h.status(), wrong);
    QCOMPARE(state->text(QAccessible::Description), wrong);
    QCOMPARE(state->textInterface()->characterCount(), wrong.size());
    QCOMPARE(state->textInterface()->text(0, int(wrong.size())), wrong);
    QCOMPARE(state->textInterface()->text(2, 4), wrong.mid(2, 2));
    QCOMPARE(state->text(QAccessible::Name), QStringLiteral("当前状态"));
    QCOMPARE(state->role(), QAccessible::StatusBar);

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(h.button("Command1"));
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("查询"));
}

void TestLayout::cardPicture()
{
    FormHarness h;
    QVERIFY(h.ready());
    const QImage card(QStringLiteral(":/card.png"));
    QCOMPARE(card.size(), QSize(573, 439));
    const QImage shot = h.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), QSize(574, 440));
    // Points clear of every control, where the card shows: the title band,
    // the label column, the column rule and the rows' rules, the photo
    // placeholder, and the white ground below the card.
    const QList<QPoint> points = {
        {30, 10},   {100, 51},  {400, 51},  {60, 80},  {159, 100}, {100, 64},  {100, 91}, {100, 226},
        {450, 353}, {360, 150}, {449, 150}, {20, 370}, {10, 430},  {560, 420}, {300, 24},
    };
    for (const QPoint &p : points)
        QVERIFY2(shot.pixel(p) == card.pixel(p), qPrintable(QStringLiteral("pixel %1,%2").arg(p.x()).arg(p.y())));
    // The band and the rules stand out from the ground, so a blank picture fails.
    const auto lightness = [&](QPoint p) { return QColor(shot.pixel(p)).lightness(); };
    QVERIFY(lightness({100, 51}) < 128);                    // dark-blue band
    QVERIFY(lightness({100, 64}) < lightness({100, 70}));   // rule above row 1
    QVERIFY(lightness({159, 100}) < lightness({165, 100})); // column rule
    QCOMPARE(QColor(shot.pixel(10, 430)), QColor(Qt::white));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
