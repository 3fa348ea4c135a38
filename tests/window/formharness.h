#pragma once
// A shown, active Form1 reading its region database from a directory of the
// test's own, with its controls found by objectName as a user would meet
// them. The query's message box is answered here: its texts are recorded,
// with the status line as it stood while the box was open.

#include "window/form1.h"
#include "quvexa_config.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct FormHarness {
    QTemporaryDir dir;
    std::unique_ptr<Form1> form;
    QStringList messages;
    QStringList statusWhileMessageOpen;

    // bundled: read the national table built beside the test programs
    // instead of a database of the test's own.
    explicit FormHarness(bool bundled = false)
    {
        form = std::make_unique<Form1>(bundled ? QString() : dir.path());
        form->setMessageBox([this](const QString &text) {
            messages << text;
            statusWhileMessageOpen << label("State")->text();
        });
        form->show();
        form->activateWindow();
    }

    bool ready() { return dir.isValid() && QTest::qWaitForWindowActive(form.get()); }

    QString databasePath() const { return dir.filePath(QStringLiteral("sfzq6.mdb")); }

    QLineEdit *edit(const char *name) const { return form->findChild<QLineEdit *>(QLatin1String(name)); }
    QComboBox *combo(const char *name) const { return form->findChild<QComboBox *>(QLatin1String(name)); }
    QLabel *label(const char *name) const { return form->findChild<QLabel *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(QLatin1String(name)); }
    QWidget *widget(const char *name) const { return form->findChild<QWidget *>(QLatin1String(name)); }

    QLineEdit *oldNo() const { return edit("OldNo"); }
    QLineEdit *newNo() const { return edit("NewNo"); }
    QString status() const { return label("State")->text(); }
    QWidget *focus() const { return QApplication::focusWidget(); }

    // Puts the focus in OldNo by clicking it, as a user would.
    void clickInto(QWidget *w) const { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }

    // Types into OldNo and leaves it with Tab.
    void enter(const QString &typed) const
    {
        clickInto(oldNo());
        QTest::keyClicks(oldNo(), typed);
        QTest::keyClick(oldNo(), Qt::Key_Tab);
    }

    // Types a number into OldNo and presses the query button with the mouse,
    // the focus moving out of the box on the way.
    void typeAndQuery(const QString &typed) const
    {
        clickInto(oldNo());
        QTest::keyClicks(oldNo(), typed);
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
    }

    // What a query shows: province, city, county, birth date, sex, status.
    QStringList results() const
    {
        return {combo("cSheng")->currentText(), combo("cShi")->currentText(), combo("cXian")->currentText(),
                edit("Borth")->text(), edit("Sex")->text(), status()};
    }

    // Puts text into OldNo directly, past the key filter (no user can: a
    // paste is typed), and leaves the box with Tab.
    void place(const QString &text) const
    {
        clickInto(oldNo());
        oldNo()->setText(text);
        QTest::keyClick(oldNo(), Qt::Key_Tab);
    }
};
