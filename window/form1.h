#pragma once
// Form1: the one query window, drawn as a resident-information card.
//
// How a number flows through it:
//   typing in OldNo  -> KeyPress: CkSFZ filters the key, the box stops at 18
//                       characters (backspace always passes)
//                    -> KeyUp: the caption shows the box's character count
//   pasting, dropping or an input method's text -> typed into OldNo key by
//                       key, through the same KeyPress (PasteAsTyping)
//   leaving OldNo    -> LostFocus: 15 digits are upgraded (OldToNew), 18 are
//                       checked (IdJY); the number goes to NewNo, or the
//                       wrong-number text goes to the status line and the focus
//                       comes straight back
//   pressing Command1 -> Click: province, city and county from the region
//                       database beside the program (iSheng, iShi, iXian),
//                       birth date and sex from NewNo, the completion notice
//                       in the status line, written last
//   a .csv or .txt file dropped on the card -> ListDrop checks the whole
//                       list on a worker thread (listcheck), asks where to
//                       save it and tells the outcome in the status line
//
// The window owns all state. The database handle (Cn) and table (Rs) exist
// only while one lookup runs; nothing is cached between queries, so a
// database replaced while the window is open is read at the next query.

#include "identity/idrules.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class StatusLine;

namespace window {
struct ControlSpec;
}

namespace region {
class Connection;
class Recordset;
}

class Form1 : public QWidget
{
    Q_OBJECT

public:
    // Shows a modal message box and returns once the user has closed it.
    using MessageBoxFn = std::function<void(const QString &text)>;

    // programDirectory: where the program lies; the region database is read
    // from there. Empty means the running program's own directory.
    explicit Form1(const QString &programDirectory = QString(), QWidget *parent = nullptr);
    ~Form1() override;

    QString IdJY(const QString &pCode) const;
    QString iYear(const QString &pCode) const;
    QString iMonth(const QString &pCode) const;
    QString iDay(const QString &pCode) const;
    QString iSex(const QString &pCode) const;
    QString iSheng(const QString &pCode);
    QString iShi(const QString &pCode);
    QString iXian(const QString &pCode);
    void InitMe();
    identity::KeyCode CkSFZ(identity::KeyCode Keys) const;

    QString dbFile() const { return DbFile; }
    QString connStr() const { return ConnStr; }
    QString formTitle() const { return FormTitle; }
    // True while a lookup holds the database open; false between lookups.
    bool holdsDatabase() const;

    // The seam through which the query shows its message box; the program
    // keeps the real box, tests answer it without a person.
    void setMessageBox(MessageBoxFn fn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString OldToNew(const QString &pCode) const;

    void createControls();
    QWidget *createControl(const window::ControlSpec &control);
    void Load();
    void OldNo_KeyPress(identity::KeyCode &Keys);
    void OldNo_KeyUp();
    void OldNo_LostFocus();
    void Command1_Click();

    bool filterOldNoKey(QKeyEvent *event);
    bool filterOldNoInput(QInputMethodEvent *event);
    void typeEach(const QString &text, const std::function<void(QChar key)> &put);
    void typeIntoOldNo(const QString &text);
    void onFocusChanged(QWidget *old, QWidget *now);
    QString lookup(const QString &key);

    // Fields, in their order of declaration.
    std::unique_ptr<region::Connection> Cn;
    std::unique_ptr<region::Recordset> Rs;
    QString FormTitle;
    QString DbFile;
    QString ConnStr;

    QString programDirectory_;
    MessageBoxFn messageBox_;
    bool centred_ = false;
    bool forwardingInput_ = false;
    QPixmap background_;

    // The controls the logic uses, created from the control table with the
    // placeholder boxes Text1 to Text6, which nothing reads or writes.
    QLineEdit *OldNo = nullptr;
    QLineEdit *NewNo = nullptr;
    QLineEdit *Sex = nullptr;
    QLineEdit *Borth = nullptr;
    QComboBox *cSheng = nullptr;
    QComboBox *cShi = nullptr;
    QComboBox *cXian = nullptr;
    StatusLine *State = nullptr;
    QPushButton *Command1 = nullptr;
};
