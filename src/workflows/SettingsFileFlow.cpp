#include "SettingsFileFlow.h"

#include "Catalogue.h"
#include "DeviceIdentity.h"
#include "Console.h"
#include "FileDialogFilter.h"
#include "ItemEncoding.h"
#include "N_Language.h"
#include "NamesGroups.h"
#include "PageChanges.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "Prompts.h"
#include "NamesPanel.h"
#include "NextGrid.h"
#include "PageTextSms.h"
#include "SettingsCompare.h"
#include "SettingsDisplay.h"
#include "TextCodec.h"
#include "TextLimit.h"

#include <QComboBox>
#include <QDir>
#include <algorithm>
#include <map>
#include <set>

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

bool SettingsFileBytes(const TCatalogue& catalogue, std::string& bytes, QString* error) {
    // A text the device's code page cannot carry would reach the file altered:
    // nothing is made.
    if (const QString problem = catalogue.UnencodableTextMessage(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    std::string refused;
    if (TSettingsFile::TryFormat(BuildSettingsPackets(catalogue), bytes, &refused))
        return true;
    if (error)
        *error = SettingsFileRefusal(catalogue, refused);
    return false;
}

bool SaveSettingsFile(const TCatalogue& catalogue, const QString& fileName, QString* error) {
    std::string bytes;
    if (!SettingsFileBytes(catalogue, bytes, error) || !TSettingsFile::SaveBytes(fileName, bytes))
        return false;
    catalogue.Changes().MarkUnmodified(); // what the pages hold is in the file now
    return true;
}

TSettingsFileRead ReadSettingsFile(const QString& fileName) {
    TSettingsFileRead read;
    if (!TSettingsFile().LoadFromFile(fileName, read.Blocks, &read.Reason) || read.Blocks.empty()) {
        read.ErrorKey = QStringLiteral("ErrorLoadSettings");
    } else if (!TSettingsFile::HoldsSettings(read.Blocks)) {
        // Taken, it would become the last file and reach the readers line by
        // line as settings.
        read.ErrorKey = QStringLiteral("NotASettingsFile");
        read.Reason = QStringLiteral("not a settings file");
    }
    if (!read.Ok())
        read.Blocks.clear();
    return read;
}

QString SettingsFileReadMessage(const TSettingsFileRead& read, const QString& fileName,
                                const std::function<QString(const QString&)>& lookup) {
    const QString text = lookup(read.ErrorKey);
    return text.contains(QLatin1String("%1")) ? text.arg(QDir::toNativeSeparators(fileName)) : text;
}

namespace {

// The width a field of the general group holds, as its item travels; 0 for a
// field without one.
int FieldWidth(const TCatalogue& catalogue, const std::string& id, bool n05) {
    static const std::map<std::string, int> widths = {
        {"010", 4}, {"011", 4}, {"013", 2}, {"014", 3}, {"015", 3}, {"016", 2}, {"017", 2},
        {"018", 2}, {"022", 3}, {"023", 3}, {"024", 2}, {"025", 2}, {"026", 2}, {"027", 2},
        {"028", 4}, {"029", 4}, {"041", 5}, {"051", 5}, {"071", 6}, {"072", 16}, {"073", 9}};
    if (id == "019") // the SIA-IP key of N05 in either mode, else the receiver key field
        return n05 ? 32 : TypingLimit(catalogue.Controls().GPRSGSMReportingTbs->EncryptionKeySpn());
    if (id == "070") // the SIA-IP receiver number of N05, else the panel number
        return n05 ? 6 : 4;
    const auto it = widths.find(id);
    return it == widths.end() ? 0 : it->second;
}

// The codes of a list's entries, in order.
std::vector<std::string> ListCodes(const QComboBox* list) {
    std::vector<std::string> codes;
    for (int i = 0; i < list->count(); ++i)
        codes.push_back(TextCodec::fromQString(list->itemData(i).toString()));
    return codes;
}

} // namespace

QStringList SettingsFileMisfits(const TCatalogue& catalogue, const TPacketArray& blocks,
                                const std::function<QString(const QString&)>& lookup) {
    const std::string model = catalogue.ModelText();
    QStringList out;
    if (model.empty())
        return out;
    const bool n05 = StartsWithAny(model, N05List);
    const auto text = [&lookup](const char* key) { return lookup(QString::fromLatin1(key)); };
    // Fields by the captions the pages give them, with their ids.
    const TSettingsDisplay display(catalogue);
    const auto field = [&display](const std::string& id) {
        const QString caption = display.Item(id).Caption;
        const QString idText = TextCodec::toQString(id);
        return caption.isEmpty() ? idText : caption + QStringLiteral(" (") + idText + QLatin1Char(')');
    };
    // What this model's general group holds: the items its builder writes.
    std::set<std::string> written;
    TPacketDataArray group0;
    catalogue.BuildGroup0(group0);
    for (const TPacketData& item : group0)
        written.insert(item.Id);
    // The entries this device offers: its panel types and protocols (once a
    // read brought them) and the model's input and output functions.
    const TMainPage* main = catalogue.Controls().MainTbs;
    std::map<std::string, std::vector<std::string>> offered = {{"024", ListCodes(main->In1Cmb())},
                                                              {"025", ListCodes(main->PGMCmb())}};
    for (const auto& [id, list] : {std::pair<const char*, const QComboBox*>{"013", main->PanelTypesCmb()},
                                   {"018", catalogue.Controls().GPRSGSMReportingTbs->ProtocolCmb()}})
        if (list->count() > 0)
            offered[id] = ListCodes(list);
    std::map<int, int> namesBeyond; // group -> named rows beyond its table

    for (const TPacket& block : blocks) {
        if (block.Items.empty())
            continue;
        const char group = block.Items.front().Id[0];
        if (group == '0') {
            for (const TPacketData& item : block.Items) {
                const std::string& id = item.Id;
                const std::size_t length = item.Value.size();
                if (id == "000") {
                    if (item.Value != model)
                        out << text("FitOtherModel").arg(TextCodec::toQString(ModelName(item.Value)));
                } else if (id == "001" || id == "002" || id == "003") {
                    // The rest of a device's identity says nothing about the fit.
                } else if (!written.count(id)) {
                    out << text("FitNoItem").arg(field(id));
                } else if (id == "020" || id == "021") {
                    if (int(length) != ChannelBitLength(model))
                        out << text("FitChannels").arg(field(id)).arg(length).arg(ChannelBitLength(model));
                } else if (const auto list = offered.find(id);
                           list != offered.end() && item.Value != "00" &&
                           std::find(list->second.begin(), list->second.end(), item.Value) == list->second.end()) {
                    out << text("FitEntry").arg(field(id), TextCodec::toQString(item.Value));
                } else if (const int width = FieldWidth(catalogue, id, n05); width > 0 && int(length) > width) {
                    out << text("FitWidth").arg(field(id)).arg(length).arg(width);
                }
            }
        } else if (group >= '2' && group <= '4') {
            const int g = group - '0';
            const int rows = catalogue.Names().TableRows(g);
            for (const TPacketData& item : block.Items) {
                const std::string& id = item.Id;
                const int row = (id[1] - '0') * 10 + (id[2] - '0');
                if (id[1] >= '0' && id[1] <= '9' && id[2] >= '0' && id[2] <= '9' && row >= rows &&
                    !TNamesGroups::NamesValueEmpty(g, item.Value))
                    ++namesBeyond[g];
            }
        }
    }
    const TNamesPanel* names = catalogue.Controls().TextSMSreportingTbs->NamesPanel();
    const TNextGrid* const tables[] = {names->PartitionsNamesGrd(), names->UsersNamesGrd(), names->ZonesNamesGrd()};
    for (const auto& [g, count] : namesBeyond)
        out << text("FitNamesRows")
                   .arg(FieldCaption(tables[g - 2]))
                   .arg(count)
                   .arg(catalogue.Names().TableRows(g));
    return out;
}

QString SettingsFileMisfitText(const TCatalogue& catalogue, const QStringList& misfits,
                               const std::function<QString(const QString&)>& lookup) {
    QString text = lookup(QStringLiteral("FileDoesNotFit")).arg(TextCodec::toQString(ModelName(catalogue.ModelText())));
    for (const QString& misfit : misfits)
        text += QStringLiteral("\n- ") + misfit;
    return text;
}

void PutSettingsOnPages(TCatalogue& catalogue, const TPacketArray& blocks) {
    // Blocks without items are skipped by the dispatcher, as replies of the
    // device would be.
    for (const TPacket& packet : blocks)
        catalogue.DispatchReply("F3", packet.Items);
    // The pages show the file: nothing on them is unsaved.
    catalogue.Changes().MarkUnmodified();
}

bool LoadSettingsFile(TCatalogue& catalogue, const QString& fileName, QString* error) {
    const TSettingsFileRead read = ReadSettingsFile(fileName);
    if (!read.Ok()) {
        if (error)
            *error = read.Reason;
        return false;
    }
    PutSettingsOnPages(catalogue, read.Blocks);
    return true;
}

TSettingsFileFlow::TSettingsFileFlow(TCatalogue& catalogue, QWidget* dialogParent,
                                     std::function<QString(const QString&)> lookup, QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_dialogParent(dialogParent), m_lookup(std::move(lookup)) {}

QString TSettingsFileFlow::Lookup(const QString& key) const {
    return m_lookup ? m_lookup(key) : ::Lookup(key);
}

void TSettingsFileFlow::ShowMessage(const char* key) const {
    Prompts().message(m_dialogParent, Lookup(QString::fromLatin1(key)));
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
    emit FileSaved(fileName);
    return true;
}

bool TSettingsFileFlow::Open() {
    const QString fileName = Prompts().openFileName(
        m_dialogParent, kOpenSettingsTitle, FileDialogFilter(kSettingsFileFilter), kSettingsFileExtension);
    if (fileName.isEmpty())
        return false;
    return OpenFile(fileName, true);
}

bool TSettingsFileFlow::OpenLast() {
    if (m_lastFileName.isEmpty()) {
        ShowMessage("ErrorLoadSettings");
        return false;
    }
    return OpenFile(m_lastFileName, false);
}

bool TSettingsFileFlow::OpenFile(const QString& fileName, bool remember) {
    // Read whole and checked before anything changes: the name is taken over
    // only for a settings file the user opens, and the pages are filled after that.
    const auto lookup = [this](const QString& key) { return Lookup(key); };
    const TSettingsFileRead read = ReadSettingsFile(fileName);
    if (!read.Ok()) {
        Prompts().message(m_dialogParent, SettingsFileReadMessage(read, fileName, lookup));
        return false;
    }
    if (const QStringList misfits = SettingsFileMisfits(m_catalogue, read.Blocks, lookup); !misfits.isEmpty()) {
        const QString question = SettingsFileMisfitText(m_catalogue, misfits, lookup) + QStringLiteral("\n\n") +
                                 Lookup(QStringLiteral("OpenAnyway"));
        if (!Prompts().confirm(m_dialogParent, question, IPrompts::TAnswer::No))
            return false;
    }
    if (remember && m_lastFileName != fileName) {
        m_lastFileName = fileName;
        emit LastFileNameChanged(m_lastFileName);
    }
    PutSettingsOnPages(m_catalogue, read.Blocks);
    emit FileOpened(fileName);
    return true;
}
