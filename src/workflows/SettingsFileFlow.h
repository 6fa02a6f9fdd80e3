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
#include <QStringList>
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

// The exact bytes a Save writes of the pages: groups 0 to 7 as a settings file.
// False, with nothing made, when a text on the pages cannot be carried by the
// device's code page or by the file (error then receives the translated message
// naming the field). Every copy of the pages kept on disk (a settings file, an
// entry of the archive) is made by this one function.
bool SettingsFileBytes(const TCatalogue& catalogue, std::string& bytes, QString* error = nullptr);

// Builds groups 0 to 7 from the pages and saves them (the pages then hold no
// unsaved changes). False when a text on the pages cannot be carried by the
// device's code page or by the file (error then receives the translated message
// naming the field, and nothing is written) or when the file could not be
// written (the previous file, if any, is then unchanged).
bool SaveSettingsFile(const TCatalogue& catalogue, const QString& fileName, QString* error = nullptr);

// A settings file as every opener reads it (Open, Open last, the compare, the
// command line's nst and write -i): the blocks, or why there are none.
struct TSettingsFileRead {
    TPacketArray Blocks;
    // Empty when the file was read. "ErrorLoadSettings": it could not be read
    // (missing, unreadable, not a regular file, too large); "NotASettingsFile":
    // what it holds is no settings file (see TSettingsFile::HoldsSettings).
    QString ErrorKey;
    QString Reason; // a short English reason, for the command-line tools
    bool Ok() const { return ErrorKey.isEmpty(); }
};
TSettingsFileRead ReadSettingsFile(const QString& fileName);
// The translated message of a read that failed.
QString SettingsFileReadMessage(const TSettingsFileRead& read, const QString& fileName,
                                const std::function<QString(const QString&)>& lookup);

// What of a settings file does not fit the device whose model is on the pages:
// the file names another model; a channel string of another length than this
// model's; an item of the general group this model (or firmware) does not have;
// a value longer than its field holds; a panel type, protocol or input or
// output function this device does not offer; names of rows beyond this
// device's tables. One translated line for each;
// nothing when the file fits, and nothing while no device has been identified
// (there is no model to fit).
QStringList SettingsFileMisfits(const TCatalogue& catalogue, const TPacketArray& blocks,
                                const std::function<QString(const QString&)>& lookup);
// The misfits as one text: what they do not fit, then a line each.
QString SettingsFileMisfitText(const TCatalogue& catalogue, const QStringList& misfits,
                               const std::function<QString(const QString&)>& lookup);

// Hands every block of a settings file to the pages, as a read from the
// device does; the pages then hold no unsaved changes. Every way of putting a
// file (or an archived configuration) on the pages goes through it.
void PutSettingsOnPages(TCatalogue& catalogue, const TPacketArray& blocks);

// Reads the file and hands every block to the pages. False, with nothing
// changed on the pages, when the file gave no blocks (missing, unreadable, not a
// regular file, too large) or is no settings file; error then receives a short
// English reason.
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
    // the last file name. "ErrorLoadSettings" when the file cannot be read,
    // "NotASettingsFile" when it is none; a file that does not fit the device
    // on the pages is opened only when the user says so, after the list of
    // what does not fit. True when the pages were filled.
    bool Open();

    // Fills the pages from the last file opened again, with the same checks.
    // "ErrorLoadSettings" when no file has been opened; the name stays.
    bool OpenLast();

    // Empty until an open through the dialog succeeds. Open last is offered
    // exactly when it is not empty.
    QString LastFileName() const { return m_lastFileName; }

signals:
    void LastFileNameChanged(const QString& fileName);
    // A file was written by Save, or its settings were put on the pages by
    // Open or Open last.
    void FileSaved(const QString& fileName);
    void FileOpened(const QString& fileName);

private:
    QString Lookup(const QString& key) const;
    void ShowMessage(const char* key) const;
    // Reads the file, checks it and puts it on the pages; false (with the
    // message or after the question) when nothing changed.
    bool OpenFile(const QString& fileName, bool remember);

    TCatalogue& m_catalogue;
    QWidget* m_dialogParent;
    std::function<QString(const QString&)> m_lookup;
    QString m_lastFileName;
};
