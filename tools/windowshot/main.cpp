// Renders the query window as a user sees it to a PNG: the window opens,
// a number is typed into the number box and the query button is clicked,
// then the window is grabbed. Used for the picture in README.md.
//
//   windowshot OUTPUT.png [NUMBER]

#include "window/form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quvexa"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: windowshot OUTPUT.png [NUMBER]\n");
        return 2;
    }
    const QString number = args.size() == 3 ? args.at(2) : QStringLiteral("110105491231002");

    Form1 form;
    form.setMessageBox([](const QString &) {}); // nobody is there to close it
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "windowshot: the window did not open\n");
        return 1;
    }
    auto *oldNo = form.findChild<QLineEdit *>(QStringLiteral("OldNo"));
    auto *command1 = form.findChild<QPushButton *>(QStringLiteral("Command1"));
    QTest::mouseClick(oldNo, Qt::LeftButton);
    QTest::keyClicks(oldNo, number);
    QTest::mouseClick(command1, Qt::LeftButton);
    QTest::qWait(50);

    if (!form.grab().save(args.at(1))) {
        std::fprintf(stderr, "windowshot: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
