/*
 * Turns firmware facts into translated text for display: fault messages with their arguments
 * filled in, version codes as version numbers, the model that a file name begins with, and the
 * caption lines shown for a loaded file. The model is found by matching the file name against the
 * codes of three model lists, whose entries begin with "Dev: ".
 */
#include "FirmwareInfo.h"

#include "DeviceIdentity.h"
#include "N_Firmware.h"
#include "N_Language.h"

#include <QFileInfo>

namespace {

QString Caption(const char* key) {
    return Lookup(QString::fromLatin1(key)) + QStringLiteral(": ");
}

} // namespace

QString FirmwareFaultReason(const TFirmwareFault& fault) {
    const TFirmwareFaultMessage message = FirmwareFaultMessage(fault);
    QString text = Lookup(QString::fromStdString(message.Key));
    // Each argument fills the lowest-numbered remaining placeholder, so they are used in the order
    // the fault message lists them.
    for (const std::string& arg : message.Args)
        text = text.arg(QString::fromStdString(arg));
    return text;
}

QString FirmwareVersionText(const std::string& versionCode) {
    return QString::fromStdString(FirmwareVersionNumber(versionCode));
}

QString FirmwareModelPrefix(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QString best;
    // The longest matching code wins, so a code that is a prefix of a longer one cannot take a
    // file meant for the longer one.
    for (const TModelList* list : {&N3Family, &N05List, &N20Family})
        for (const std::string& model : *list) {
            // The model code is what follows "Dev: ".
            const QString code = QString::fromStdString(model.substr(5));
            // The match is case-sensitive and checks only the start of the name; the folder part
            // of the path is ignored.
            if (code.size() > best.size() && name.startsWith(code, Qt::CaseSensitive))
                best = code;
        }
    return best;
}

QStringList FirmwareInfoLines(const TFirmware& firmware, const QString& path) {
    const QString model = FirmwareModelPrefix(path);
    // Both factors are widened to 64 bits before multiplying, so a large packet count cannot
    // overflow int.
    const qint64 bytes = qint64(firmware.PacketCount()) * qint64(kFirmwarePacketSize);
    const QString version = FirmwareVersionText(firmware.VersionCode());
    return {Caption("FirmwareInfoModel") + (model.isEmpty() ? Lookup(QStringLiteral("FirmwareInfoNoModel")) : model),
            Caption("FirmwareInfoVersion") + version + QStringLiteral(" (") +
                QString::fromStdString(firmware.VersionCode()) + QLatin1Char(')'),
            Caption("FirmwareInfoPackets") + QString::number(firmware.PacketCount()),
            Caption("FirmwareInfoSize") + Lookup(QStringLiteral("FirmwareInfoBytes")).arg(bytes)};
}

QString FirmwareWrongModelReason(const QString& path, const QString& modelCode) {
    // Only the file name is shown, not its folder; argument one is the name and argument two is
    // the device's model code.
    return Lookup(QStringLiteral("FirmwareWrongModel")).arg(QFileInfo(path).fileName(), modelCode);
}
