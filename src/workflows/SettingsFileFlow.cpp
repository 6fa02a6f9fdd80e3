#include "SettingsFileFlow.h"

#include "Catalogue.h"
#include "Console.h"
#include "FileDialogFilter.h"
#include "N_Language.h"
#include "Prompts.h"

TPacketArray BuildSettingsPackets(const TCatalogue& catalogue) {
    TPacketArray packets;
    for (int group = 0; group <= 7; ++group) {
        const std::size_t index = TSettingsFile::NewPacket(packets);
        catalogue.BuildGroup(group, packets[index].Items);
        // A file keeps the names of rows the tables here do not have.
        catalogue.AppendHeldItems(group, packets[index].Items);
    }
    return packets;
}

QString SettingsFileRefusal(const TCatalogue& catalogue, const std::string& itemId) {
    if (const QString field = catalogue.UnencodableTextMessage(); !field.isEmpty())
        return field;
    return Lookup(QStringLiteral("UncarriedItem")).arg(QString::fromStdString(ConsoleDeviceText(itemId)));
}

bool SaveSettingsFile(const TCatalogue& catalogue, const QString& fileName, QString* error) {
    // A text the device's code page cannot carry would reach the file altered:
    // nothing is written.
    if (const QString problem = catalogue.UnencodableTextMessage(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    std::string refused;
    if (TSettingsFile().SaveToFile(fileName, BuildSettingsPackets(catalogue), &refused))
        return true;
    if (!refused.empty() && error)
        *error = SettingsFileRefusal(catalogue, refused);
    return false;
}

bool LoadSettingsFile(TCatalogue& catalogue, const QString& fileName, QString* error) {
    TPacketArray packets;
    if (!TSettingsFile().LoadFromFile(fileName, packets, error) || packets.empty())
        return false;
    // Blocks without items and blocks whose first id names no group are
    // skipped by the dispatcher, as replies of the device would be.
    for (const TPacket& packet : packets)
        catalogue.DispatchReply("F3", packet.Items);
    return true;
}

TSettingsFileFlow::TSettingsFileFlow(TCatalogue& catalogue, QWidget* dialogParent,
                                     std::function<QString(const QString&)> lookup, QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_dialogParent(dialogParent), m_lookup(std::move(lookup)) {}

void TSettingsFileFlow::ShowMessage(const char* key) const {
    const QString k = QString::fromLatin1(key);
    Prompts().message(m_dialogParent, m_lookup ? m_lookup(k) : Lookup(k));
}

bool TSettingsFileFlow::Save() {
    // Said before a file name is asked for: the field is to be mended first.
    if (const QString problem = m_catalogue.UnencodableTextMessage(); !problem.isEmpty()) {
        Prompts().error(m_dialogParent, problem);
        return false;
    }
    const QString fileName = Prompts().saveFileName(
        m_dialogParent, kSaveSettingsTitle, FileDialogFilter(kSettingsFileFilter), kSettingsFileExtension);
    if (fileName.isEmpty())
        return false;
    QString problem;
    if (!SaveSettingsFile(m_catalogue, fileName, &problem)) {
        if (!problem.isEmpty())
            Prompts().error(m_dialogParent, problem);
        else
            ShowMessage("ErrorSaveSettings");
        return false;
    }
    return true;
}

bool TSettingsFileFlow::Open() {
    const QString fileName = Prompts().openFileName(
        m_dialogParent, kOpenSettingsTitle, FileDialogFilter(kSettingsFileFilter), kSettingsFileExtension);
    if (fileName.isEmpty())
        return false;
    // Read whole before anything changes: the name is taken over only for a
    // file that could be read, and the pages are filled after that.
    TPacketArray packets;
    if (!TSettingsFile().LoadFromFile(fileName, packets) || packets.empty()) {
        ShowMessage("ErrorLoadSettings");
        return false;
    }
    if (m_lastFileName != fileName) {
        m_lastFileName = fileName;
        emit LastFileNameChanged(m_lastFileName);
    }
    for (const TPacket& packet : packets)
        m_catalogue.DispatchReply("F3", packet.Items);
    return true;
}

bool TSettingsFileFlow::OpenLast() {
    if (m_lastFileName.isEmpty() || !LoadSettingsFile(m_catalogue, m_lastFileName)) {
        ShowMessage("ErrorLoadSettings");
        return false;
    }
    return true;
}
