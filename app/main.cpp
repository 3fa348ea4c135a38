// Quvexa: checks and upgrades mainland Chinese citizen identity numbers and
// shows the province, city, county, birth date and sex they carry.

#include "window/form1.h"
#include "region/lookup/libmdbenvironment.h"
#include "quvexa_config.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before QApplication: its threads (accessibility, D-Bus) read the
    // environment.
    region::clearLibmdbEnvironment();
    QApplication app(argc, argv);
    // Also the title of the query's message box. No display name is set: Qt
    // would append it to the window caption.
    QApplication::setApplicationName(QStringLiteral("Quvexa"));
    QApplication::setApplicationVersion(QStringLiteral(QUVEXA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quvexa"));

    Form1 form;
    form.show();
    return app.exec();
}
