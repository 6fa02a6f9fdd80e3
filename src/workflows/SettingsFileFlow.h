#pragma once
// Saving the pages to a settings file and filling them from one: the flows
// behind the window's Save, Open and Open last commands, and the same steps
// without dialogs for the command-line tools.
//
// Opening a file fills the pages exactly as a read from the device does: every
// block goes, in file order, to the catalogue's reply dispatcher as an "F3"
// reply. The file is read whole before any of it reaches the pages, so a file
// that cannot be read changes nothing.

#include "N_SettingsFile.h"

#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TCatalogue;

// The file dialogs of the settings commands.
inline const QString kSettingsFileExtension = QStringLiteral("nst");
inline const QString kSaveSettingsTitle = QStringLiteral("Save settings");
inline const QString kOpenSettingsTitle = QStringLiteral("Load settings");
inline const QString kSettingsFileFilter = QStringLiteral("N settings (*.nst)|*.nst|All files (*.*)|*.*");

// The item lists of groups 0 to 7 from the pages, one packet per group, with
// the names received for rows the names tables do not have (kept for files only).
TPacketArray BuildSettingsPackets(const TCatalogue& catalogue);

// Why the configuration of these pages (or a copy taken of them) cannot be
// saved, after TSettingsFile refused the item `itemId`: the translated message
// naming the field that holds the text, or, for a setting no free-text field
// shows, the item itself.
QString SettingsFileRefusal(const TCatalogue& catalogue, const std::string& itemId);

// Builds groups 0 to 7 from the pages and saves them. False when a text on the
// pages cannot be carried by the device's code page or by the file (error then
// receives the translated message naming the field, and nothing is written) or
// when the file could not be written (the previous file, if any, is then unchanged).
bool SaveSettingsFile(const TCatalogue& catalogue, const QString& fileName, QString* error = nullptr);

// Loads the file and hands every block to the pages. False, with nothing
// changed on the pages, when the file gave no blocks (missing, unreadable, not a
// regular file, too large); error then receives a short English reason.
bool LoadSettingsFile(TCatalogue& catalogue, const QString& fileName, QString* error = nullptr);

// The window's three settings file commands with their dialogs and messages,
// and the last file name, which lives as long as the object (the window's life).
class TSettingsFileFlow : public QObject {
    Q_OBJECT
public:
    // lookup translates message keys (the translator's Lookup when unset);
    // dialogParent is the parent of the dialogs and message boxes.
    TSettingsFileFlow(TCatalogue& catalogue, QWidget* dialogParent,
                      std::function<QString(const QString&)> lookup = {}, QObject* parent = nullptr);

    // Asks for a file name and saves the pages to it; "ErrorSaveSettings" when
    // that fails. A text the code page cannot carry is named first, and then
    // no file name is asked for. The saved name does not become the last file name.
    // True when a file was written.
    bool Save();

    // Asks for a file and fills the pages from it; on success its name becomes
    // the last file name. "ErrorLoadSettings" when the file gives no blocks.
    // True when the pages were filled.
    bool Open();

    // Fills the pages from the last file opened again. "ErrorLoadSettings" when
    // no file has been opened or it cannot be read; the name stays.
    bool OpenLast();

    // Empty until an open through the dialog succeeds. Open last is offered
    // exactly when it is not empty.
    QString LastFileName() const { return m_lastFileName; }

signals:
    void LastFileNameChanged(const QString& fileName);

private:
    void ShowMessage(const char* key) const;

    TCatalogue& m_catalogue;
    QWidget* m_dialogParent;
    std::function<QString(const QString&)> m_lookup;
    QString m_lastFileName;
};
