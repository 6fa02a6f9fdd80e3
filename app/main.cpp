// Nconfig: configures GSM/GPRS alarm communicators over a serial port.

#include "AboutPictures.h"
#include "Main.h"
#include "N_About.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nconfig"));
    QApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    // Ties the window to its menu entry and icon (org.nconfig.Nconfig.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nconfig.Nconfig"));
    // The title bar and task bar show the program's own icon, drawn at run time
    // like the About window's pictures (the installed icon is the same picture).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(AboutPictures::AppIcon(size));
    QApplication::setWindowIcon(icon);

    TMainFormFrm mainForm;
    CreateStartupAbout();
    mainForm.show();
    return app.exec();
}
