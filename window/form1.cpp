#include "window/form1.h"

#include "quvexa_config.h"
#include "region/lookup/regionlookup.h"
#include "window/classickeys.h"
#include "window/controltable.h"
#include "window/listdrop.h"
#include "window/pasteastyping.h"
#include "window/statusline.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <new>

namespace {

using identity::KeyCode;

const QString kSupportNumber = QStringLiteral(QUVEXA_SUPPORT_NUMBER);

QString designedCaption() { return QStringLiteral("Quvexa --- 查询客服QQ:") + kSupportNumber; }

const QString kWrongNumberText = QStringLiteral("身份证号码输入有误,请改正");
const QString kBlankNumberText = QStringLiteral("身份证有错,请更正");
const QString kImportDataMessage = QStringLiteral("请先导入数据\r\n数据格式为\r\n100000,北京市");

QString completionNotice()
{
    return QStringLiteral("█ 查询完毕！如需显示详细资料，请咨询QQ客服：") + kSupportNumber + QStringLiteral(" █");
}

constexpr int kMaxNumberLength = 18;
constexpr int kCaptionGap = 20;

bool allDecimalDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// An entry other than 15 characters passes only as 17 digits followed by
// their check character: a 17-character text or a longer paste would put the
// birth date and sex in the wrong places.
bool isValidNewNumber(const QString &t)
{
    return t.size() == kMaxNumberLength && identity::IdJY(t.left(17)) == t.right(1);
}

void showRealMessageBox(QWidget *parent, const QString &text)
{
    // The label of a message box would show the carriage returns as glyphs.
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

Form1::Form1(const QString &programDirectory, QWidget *parent)
    : QWidget(parent),
      programDirectory_(programDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : programDirectory),
      messageBox_([this](const QString &text) { showRealMessageBox(this, text); })
{
    createControls();
    connect(qApp, &QApplication::focusChanged, this, &Form1::onFocusChanged);
    Load();
    new window::ListDrop(this, State, DbFile); // a list dropped on the card; owned by the window
}

Form1::~Form1()
{
    // QWidget's destructor closes the window, and the focus leaves it: by
    // then this is no longer a Form1, so the slot must not be called.
    disconnect(qApp, &QApplication::focusChanged, this, &Form1::onFocusChanged);
}

void Form1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(designedCaption());
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Fixed border: minimise and close, no maximise, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(window::kClientWidth / window::kTwipsPerPixel, window::kClientHeight / window::kTwipsPerPixel);
    background_ = QPixmap(QStringLiteral(":/card.png"));

    std::array<QWidget *, window::kControls.size()> byTabOrder{};
    for (const window::ControlSpec &control : window::kControls) {
        QWidget *widget = createControl(control);
        widget->setObjectName(QString::fromLatin1(control.name));
        widget->setGeometry(window::pixels(control));
        widget->setEnabled(control.enabled);
        widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
        byTabOrder[control.tabOrder - 1] = widget;
    }
    for (std::size_t i = 1; i < byTabOrder.size(); ++i)
        setTabOrder(byTabOrder[i - 1], byTabOrder[i]);

    OldNo = findChild<QLineEdit *>(QStringLiteral("OldNo"));
    NewNo = findChild<QLineEdit *>(QStringLiteral("NewNo"));
    Sex = findChild<QLineEdit *>(QStringLiteral("Sex"));
    Borth = findChild<QLineEdit *>(QStringLiteral("Borth"));
    cSheng = findChild<QComboBox *>(QStringLiteral("cSheng"));
    cShi = findChild<QComboBox *>(QStringLiteral("cShi"));
    cXian = findChild<QComboBox *>(QStringLiteral("cXian"));
    State = findChild<StatusLine *>(QStringLiteral("State"));
    Command1 = findChild<QPushButton *>(QStringLiteral("Command1"));

    OldNo->installEventFilter(this);
    new window::PasteAsTyping(OldNo, [this](const QString &text) { typeIntoOldNo(text); });
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

QWidget *Form1::createControl(const window::ControlSpec &control)
{
    const QString text = QString::fromUtf8(control.designedText);
    switch (control.kind) {
    case window::ControlKind::TextBox:
        return new QLineEdit(text, this);
    case window::ControlKind::ComboBox: {
        // Used only through its edit text; the list stays empty.
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setEditText(text);
        return combo;
    }
    case window::ControlKind::Label: {
        auto *label = new StatusLine(text, this); // the one label: the status line
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(pal);
        return label;
    }
    case window::ControlKind::PushButton: {
        auto *button = new QPushButton(text, this);
        button->setAutoDefault(false); // Enter and Esc press nothing
        button->setDefault(false);
        return button;
    }
    }
    Q_UNREACHABLE();
}

// --- Identity number rules -------------------------------------------------

QString Form1::IdJY(const QString &pCode) const { return identity::IdJY(pCode); }
QString Form1::iYear(const QString &pCode) const { return identity::iYear(pCode); }
QString Form1::iMonth(const QString &pCode) const { return identity::iMonth(pCode); }
QString Form1::iDay(const QString &pCode) const { return identity::iDay(pCode); }
QString Form1::iSex(const QString &pCode) const { return identity::iSex(pCode); }
KeyCode Form1::CkSFZ(KeyCode Keys) const { return identity::CkSFZ(Keys); }
QString Form1::OldToNew(const QString &pCode) const { return identity::OldToNew(pCode); }

// --- Region lookups --------------------------------------------------------

QString Form1::iSheng(const QString &pCode) { return lookup(region::provinceKey(pCode)); }
QString Form1::iShi(const QString &pCode) { return lookup(region::cityKey(pCode)); }
QString Form1::iXian(const QString &pCode) { return lookup(region::countyKey(pCode)); }

QString Form1::lookup(const QString &key)
{
    // The lookup copies the database file into memory. When memory runs out
    // that copy throws std::bad_alloc, which must not reach Qt's event loop
    // from the click handler: the lookup then finds nothing, as for a file it
    // cannot read. Nothing else in it throws.
    try {
        return region::lookupName(Cn, Rs, DbFile, key).name;
    } catch (const std::bad_alloc &) {
        Rs.reset();
        Cn.reset();
        return QString();
    }
}

bool Form1::holdsDatabase() const { return Cn || Rs; }

// --- Initialisation --------------------------------------------------------

void Form1::Load() { InitMe(); }

void Form1::InitMe()
{
    OldNo->setText(QString());
    NewNo->setText(QString());
    cSheng->setEditText(QString());
    cShi->setEditText(QString());
    cXian->setEditText(QString());
    Borth->setText(QString());
    Sex->setText(QString());
    State->setText(QString());
    FormTitle = windowTitle();
#ifdef Q_OS_WIN
    DbFile = QDir::toNativeSeparators(programDirectory_) + QStringLiteral("\\sfzq6.mdb");
#else
    DbFile = programDirectory_ + QStringLiteral("/sfzq6.mdb");
#endif
    ConnStr = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + DbFile
        + QStringLiteral(";Persist Security Info=False");
}

// --- Number entry ----------------------------------------------------------

void Form1::OldNo_KeyPress(KeyCode &Keys)
{
    Keys = CkSFZ(Keys);
    if (identity::trimSpaces(OldNo->text()).size() >= kMaxNumberLength && Keys != identity::kBackspace)
        Keys = identity::kDiscard;
}

void Form1::OldNo_KeyUp()
{
    setWindowTitle(FormTitle + QString(kCaptionGap, u' ')
                   + QString::number(identity::trimSpaces(OldNo->text()).size()));
}

void Form1::OldNo_LostFocus()
{
    QString status;
    const QString t = OldNo->text();
    bool wrong = false;
    if (identity::trimSpaces(t).isEmpty()) {
        // No number yet: nothing to check, and the user may leave the box.
    } else if (t.size() == 15) {
        if (allDecimalDigits(t))
            NewNo->setText(OldToNew(t));
        else
            wrong = true;
    } else if (isValidNewNumber(t)) {
        NewNo->setText(OldNo->text());
    } else {
        wrong = true;
    }
    if (wrong) {
        status = kWrongNumberText;
        OldNo->setFocus(Qt::OtherFocusReason);
        OldNo->end(false);
    }
    State->setText(status);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == OldNo) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return filterOldNoKey(static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            // Auto-repeat arrives as extra release/press pairs; a key is
            // released once.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                OldNo_KeyUp();
            return false;
        case QEvent::InputMethod:
            return filterOldNoInput(static_cast<QInputMethodEvent *>(event));
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Form1::filterOldNoKey(QKeyEvent *event)
{
    const std::optional<KeyCode> code = window::classicKeyCode(*event);
    if (!code)
        return false; // no character: the box handles the key itself
    KeyCode keys = *code;
    OldNo_KeyPress(keys);
    return keys == identity::kDiscard;
}

// Each character of text meets KeyPress as a typed key would, one after the
// other; a key it lets through goes into the box (put) before the next one is
// judged, so that the 18-character limit sees the box as typing leaves it.
void Form1::typeEach(const QString &text, const std::function<void(QChar key)> &put)
{
    for (QChar c : text) {
        KeyCode keys = window::classicKeyCode(c);
        OldNo_KeyPress(keys);
        if (keys != identity::kDiscard)
            put(QChar(char16_t(keys)));
    }
}

// Pasting is typing: the pasted characters are typed one after the other,
// the first accepted one replacing any selection, as a typed key does.
void Form1::typeIntoOldNo(const QString &text)
{
    typeEach(text, [this](QChar key) {
        if (key == QChar(identity::kBackspace))
            OldNo->backspace();
        else
            OldNo->insert(QString(key));
    });
    OldNo_KeyUp(); // as the release of the last key would
}

// An input method commits text in one event; its characters are typed one
// after the other like pasted ones, each sent on as an event of its own, and
// the caption counts the box afterwards.
bool Form1::filterOldNoInput(QInputMethodEvent *event)
{
    if (forwardingInput_ || event->commitString().isEmpty())
        return false;
    forwardingInput_ = true;
    bool replacementPending = true;
    typeEach(event->commitString(), [&](QChar key) {
        if (key == QChar(identity::kBackspace)) {
            OldNo->backspace();
            return;
        }
        QInputMethodEvent one;
        if (replacementPending)
            one.setCommitString(QString(key), event->replacementStart(), event->replacementLength());
        else
            one.setCommitString(QString(key));
        replacementPending = false;
        QCoreApplication::sendEvent(OldNo, &one);
    });
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    if (replacementPending)
        rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QCoreApplication::sendEvent(OldNo, &rest);
    forwardingInput_ = false;
    OldNo_KeyUp();
    return true;
}

void Form1::onFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move to another control of this window counts: deactivating or
    // minimising the window and opening a popup (the box's context menu) do
    // not leave the box.
    if (old == OldNo && now != nullptr && now != OldNo && now->window() == this)
        OldNo_LostFocus();
}

// --- Query -----------------------------------------------------------------

void Form1::setMessageBox(MessageBoxFn fn) { messageBox_ = std::move(fn); }

void Form1::Command1_Click()
{
    // A press whose focus was refused (a wrong number in OldNo) is no click.
    if (focusWidget() != Command1)
        return;
    QString status;
    if (!identity::trimSpaces(NewNo->text()).isEmpty()) {
        cSheng->setEditText(iSheng(NewNo->text()));
        cShi->setEditText(iShi(NewNo->text()));
        cXian->setEditText(iXian(NewNo->text()));
        const QString year = iYear(NewNo->text());
        const QString month = iMonth(NewNo->text());
        const QString day = iDay(NewNo->text());
        Borth->setText(year + QStringLiteral("年") + month + QStringLiteral("月") + day + QStringLiteral("日"));
        Sex->setText(iSex(NewNo->text()));
        status = completionNotice();
        if (identity::trimSpaces(cSheng->currentText()).isEmpty())
            messageBox_(kImportDataMessage);
    } else {
        status = kBlankNumberText;
    }
    State->setText(status);
}

// --- Window ----------------------------------------------------------------

void Form1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_); // natural size, never scaled
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        // The whole window, frame and caption included, as move() places the
        // frame: the frame is known once the window is shown.
        if (const QScreen *s = screen()) {
            const QSize outer = frameGeometry().size();
            move(s->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
}
