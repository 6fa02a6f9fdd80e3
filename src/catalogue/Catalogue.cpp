#include "Catalogue.h"

#include "CloudService.h"
#include "IntEdit.h"
#include "KeyFilterEdit.h"
#include "N_Language.h"
#include "NamesGroups.h"
#include "NextGrid.h"
#include "PageChanges.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "SpinEdit.h"
#include "StatusPanel.h"
#include "TextCodec.h"

#include <QCheckBox>
#include <QComboBox>

TCatalogue::TCatalogue(const TCatalogueControls& controls, TCatalogueServices services, QObject* parent)
    : QObject(parent), m_controls(controls), m_services(std::move(services)),
      m_names(std::make_unique<TNamesGroups>(controls, [this](const QString& key) { return Lookup(key); })),
      m_cloudHost(CloudHostName()) {
    ConnectReactions();
    WatchUnencodableText();
    BuildModelGrids(ModelText());
    m_controls.TextSMSreportingTbs->FillSendSmsTypes([this](const QString& key) { return Lookup(key); });
    // The key starts in the text mode of the unchecked hexCh1.
    hexCh1Click(nullptr);
    ReportingPrimaryCmbSelect();
    ReportingBackupCmbSelect();
    m_changes = std::make_unique<TPageChanges>(*this);
}

TCatalogue::~TCatalogue() = default;

void TCatalogue::ConnectReactions() {
    TMainPage* main = m_controls.MainTbs;
    TReportingPage* reporting = m_controls.GPRSGSMReportingTbs;
    // The channel and protocol reactions answer the user's choices only; the
    // readers run them themselves where they must.
    connect(reporting->ReportingPrimaryCmb(), &QComboBox::activated, this, [this] { ReportingPrimaryCmbSelect(); });
    connect(reporting->ReportingBackupCmb(), &QComboBox::activated, this, [this] { ReportingBackupCmbSelect(); });
    connect(reporting->ProtocolCmb(), &QComboBox::activated, this, [this] { ProtocolCmbChange(); });
    // The user's choice replaces a code an earlier model's list held.
    connect(main->In1Cmb(), &QComboBox::activated, this, [this] { m_heldIn1Code.clear(); });
    connect(main->PGMCmb(), &QComboBox::activated, this, [this] { m_heldPgmCode.clear(); });
    // A click by the user empties the key; the reader of "074" sets the box
    // without this reaction and applies the mode itself.
    connect(reporting->hexCh1(), &QCheckBox::clicked, this, [this, reporting] { hexCh1Click(reporting->hexCh1()); });
    connect(reporting->cidPingChk(), &QCheckBox::toggled, this, [this] { cidPingChkClick(); });
    connect(main->HexChk(), &QCheckBox::toggled, main->AccountNrEdt(), &TIntEdit::SetHexMode);
    connect(main->GPRSPingTimeSpn(), &TSpinEdit::stepped, this, [this] { RoundPingTime(); });
    connect(main->GPRSPingTimeSpn(), &TSpinEdit::editingFinished, this, [this] { RoundPingTime(); });

    for (TKeyFilterEdit* phone : {reporting->Tel1Edt(), reporting->Tel2Spn(), reporting->SecondBackupTelEdt()})
        phone->SetKeyFilter(TelephoneKeyAllowed);
    // Column 1 of the telephone grids holds the numbers.
    for (TNextGrid* grid : {m_controls.TextSMSreportingTbs->PhoneNamesGrd(), m_controls.ComportTbs->CMSPhonesGrd()})
        grid->SetKeyFilter([](int column, QChar c, int caret) { return column != 1 || TelephoneKeyAllowed(c, caret); });
}

QString TCatalogue::Lookup(const QString& key) const {
    return m_services.Lookup ? m_services.Lookup(key) : ::Lookup(key);
}

bool TCatalogue::FullAccess() const {
    return !m_services.FullAccess || m_services.FullAccess();
}

std::string TCatalogue::ModelText() const {
    return TextCodec::fromQString(m_controls.StatusDevPanel->text());
}

std::string TCatalogue::VersionText() const {
    return TextCodec::fromQString(m_controls.StatusVerPanel->text());
}

std::string TCatalogue::SerialText() const {
    return TextCodec::fromQString(m_controls.StatusSNPanel->text());
}

void TCatalogue::DispatchReply(const std::string& command, const TPacketDataArray& items) {
    // The identity of the device connected ("F1", the status query) is no
    // change of the user's, and makes none the pages would lose: they keep
    // the state they had. Anything else may change what the pages hold.
    if (command == "F1") {
        m_changes->KeepState([&] { ApplyReply(command, items); });
        return;
    }
    ApplyReply(command, items);
    m_changes->Changed();
}

void TCatalogue::ApplyReply(const std::string& command, const TPacketDataArray& items) {
    if (command == "F1") {
        // A device that sends no IMEI must not keep showing the previous one.
        m_controls.StatusImeiPanel->setText(QStringLiteral("IMEI: N/A"));
        m_imei.clear();
        ApplyGroup0(items);
    } else if (command == "F3" && !items.empty() && !items.front().Id.empty()) {
        // The first item's group picks the reader; the reader takes every item.
        switch (items.front().Id[0]) {
        case '0': ApplyGroup0(items); break;
        case '1': ApplyGroup1(items); break;
        case '2': ApplyGroup2(items); break;
        case '3': ApplyGroup3(items); break;
        case '4': ApplyGroup4(items); break;
        case '5': ApplyGroup5(items); break;
        case '6': ApplyGroup6(items); break;
        case '7': ApplyGroup7(items); break;
        case '8': ApplyGroup8(items); break;
        case '9': ApplyGroup9(items); break;
        default: break;
        }
    }
    // Whatever arrived, the account number is shown in hexadecimal again.
    m_controls.MainTbs->HexChk()->setChecked(true);
}

void TCatalogue::ApplyGroup1(const TPacketDataArray& items) { m_names->ApplyGroup1(items); }
void TCatalogue::ApplyGroup2(const TPacketDataArray& items) { m_names->ApplyGroup2(items); }
void TCatalogue::ApplyGroup3(const TPacketDataArray& items) { m_names->ApplyGroup3(items); }
void TCatalogue::ApplyGroup4(const TPacketDataArray& items) { m_names->ApplyGroup4(items); }
void TCatalogue::ApplyGroup5(const TPacketDataArray& items) { m_names->ApplyGroup5(items); }

void TCatalogue::BuildGroup1(TPacketDataArray& list) const { m_names->BuildGroup1(list); }
void TCatalogue::BuildGroup2(TPacketDataArray& list) const { m_names->BuildGroup2(list); }
void TCatalogue::BuildGroup3(TPacketDataArray& list) const { m_names->BuildGroup3(list); }
void TCatalogue::BuildGroup4(TPacketDataArray& list) const { m_names->BuildGroup4(list); }
void TCatalogue::BuildGroup5(TPacketDataArray& list) const { m_names->BuildGroup5(list); }

void TCatalogue::BuildGroup(int group, TPacketDataArray& list) const {
    switch (group) {
    case 0: BuildGroup0(list); break;
    case 1: BuildGroup1(list); break;
    case 2: BuildGroup2(list); break;
    case 3: BuildGroup3(list); break;
    case 4: BuildGroup4(list); break;
    case 5: BuildGroup5(list); break;
    case 6: BuildGroup6(list); break;
    case 7: BuildGroup7(list); break;
    case 8: BuildGroup8(list); break;
    default: list.clear(); break;
    }
}

void AddItem(TPacketDataArray& list, const std::string& id, const std::string& value) {
    list.push_back(TPacketData{id, value});
}

bool TelephoneKeyAllowed(QChar character, int caret) {
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
        return true;
    if (character == QChar(8))
        return true;
    return character == QLatin1Char('+') && caret == 0;
}

THeadlessPages::THeadlessPages() : m_owner(std::make_unique<QWidget>()) {
    QWidget* owner = m_owner.get();
    m_controls.MainTbs = new TMainPage(owner);
    m_controls.GPRSGSMReportingTbs = new TReportingPage(owner);
    m_controls.TextSMSreportingTbs = new TTextSmsPage(owner);
    m_controls.ComportTbs = new TSettingsPage(owner);
    m_controls.StatusDevPanel = new TStatusPanel("StatusDevPanel", 130, owner);
    m_controls.StatusImeiPanel = new TStatusPanel("StatusImeiPanel", 190, owner);
    m_controls.StatusSNPanel = new TStatusPanel("StatusSNPanel", 130, owner);
    m_controls.StatusVerPanel = new TStatusPanel("StatusVerPanel", 110, owner);
    // Captions as the window's translator gives them, so that the pages name
    // their settings in the language in force (see TSettingsDisplay).
    Translate();
}

void THeadlessPages::Translate() {
    if (TNLanguage* translator = Translator()) {
        const auto children = m_owner->findChildren<QObject*>();
        for (QObject* child : children)
            translator->TranslateComponent(child);
    }
}

THeadlessPages::~THeadlessPages() = default;
