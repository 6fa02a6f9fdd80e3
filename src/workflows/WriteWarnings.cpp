#include "WriteWarnings.h"

#include "Catalogue.h"
#include "CloudService.h"
#include "DeviceIdentity.h"
#include "IntEdit.h"
#include "NextGrid.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageTextSms.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Channel codes of the GPRS (or 3G) entries: 1, and 4 for the second SIM's.
bool IsGprsCode(int code) {
    return code == 1 || code == 4;
}

// A control's caption as a message names it: the translation of its key (the
// pages of the command line are never translated), without the mnemonic mark
// and a closing colon.
QString Caption(const QWidget* control, const std::function<QString(const QString&)>& lookup) {
    QString caption = lookup(control->objectName().chopped(3));
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

} // namespace

QStringList WriteWarnings(const TCatalogue& catalogue, const std::function<QString(const QString&)>& lookup) {
    const TCatalogueControls& pages = catalogue.Controls();
    const TReportingPage* rep = pages.GPRSGSMReportingTbs;
    const TMainPage* main = pages.MainTbs;
    const TTextSmsPage* sms = pages.TextSMSreportingTbs;
    QStringList warnings;

    // Channels. The cloud entry writes its own server and port whatever the
    // fields show; the backup list never offers it.
    const QComboBox* primary = rep->ReportingPrimaryCmb();
    const QComboBox* backup = rep->ReportingBackupCmb();
    const int primaryCode = TCatalogue::ChannelCode(primary, primary->currentIndex());
    const int backupCode = TCatalogue::ChannelCode(backup, backup->currentIndex());
    const bool cloud = primary->currentIndex() > 0 && primary->currentText().startsWith(kCloudEntryPrefix);
    const auto checkServer = [&](const QComboBox* list, int code, const QLineEdit* server, const TIntEdit* port,
                                 const char* noServerKey, const char* portZeroKey) {
        if (!IsGprsCode(code))
            return;
        if (server->text().trimmed().isEmpty())
            warnings << lookup(QString::fromLatin1(noServerKey)).arg(list->currentText());
        if (port->Value() == 0)
            warnings << lookup(QString::fromLatin1(portZeroKey)).arg(list->currentText());
    };
    if (!cloud)
        checkServer(primary, primaryCode, rep->ServerIPaddress1Edt(), rep->PortSpn(), "WarnPrimaryNoServer",
                    "WarnPrimaryPortZero");
    checkServer(backup, backupCode, rep->ServerIPAddress2Edt(), rep->PortSp1(), "WarnBackupNoServer",
                "WarnBackupPortZero");
    if (primaryCode != 0 && primaryCode == backupCode)
        warnings << lookup(QStringLiteral("WarnSameChannel")).arg(backup->currentText());

    // Periods switched on with nothing to count. The SMS ping is not written on
    // N05 and NF20, the GPRS ping of the cloud service is fixed.
    const std::string model = catalogue.ModelText();
    struct TPeriod {
        const QCheckBox* Switch;
        const TSpinEdit* Value;
        bool Written;
    };
    const TPeriod periods[] = {
        {main->GPRSPingTimeChk(), main->GPRSPingTimeSpn(), !catalogue.CloudServiceSelected()},
        {main->SMSPingTimeChk(), main->SMSPingTimeSpn(),
         !StartsWithAny(model, N05List) && !StartsWithAny(model, NF20List)},
        {main->DATAPingTimeChk(), main->DataPingTimeSpn(), true},
        {main->TestTimeChk(), main->TestTimeSpn(), true},
    };
    for (const TPeriod& period : periods)
        if (period.Written && period.Switch->isChecked() && period.Value->Value() == 0)
            warnings << lookup(QStringLiteral("WarnPeriodZero")).arg(Caption(period.Switch, lookup));

    // Text SMS: events ticked in the column of a telephone without a number.
    const TNextGrid* phones = sms->PhoneNamesGrd();
    const TNextGrid* events = sms->EventsSelectionGrd();
    for (int column = 1; column <= 4 && column < events->columnCount(); ++column) {
        const int row = column - 1;
        if (row >= phones->rowCount() || !phones->CellText(row, 1).trimmed().isEmpty())
            continue;
        bool ticked = false;
        for (int eventRow = 0; eventRow < std::min(events->rowCount(), 4); ++eventRow)
            ticked = ticked || events->Checked(eventRow, column);
        if (ticked)
            warnings << lookup(QStringLiteral("WarnSmsEventsNoNumber")).arg(phones->CellText(row, 0).trimmed());
    }
    return warnings;
}

QString WriteWarningsQuestion(const QStringList& warnings, const std::function<QString(const QString&)>& lookup) {
    QString text = lookup(QStringLiteral("WriteWarnings"));
    for (const QString& warning : warnings)
        text += QStringLiteral("\n- ") + warning;
    return text + QStringLiteral("\n\n") + lookup(QStringLiteral("WriteAnyway"));
}
