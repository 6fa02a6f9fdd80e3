#pragma once
// What a firmware file holds, and why one is refused, in words: the firmware
// page shows it after a file is chosen, "nconfig-cli firmware info" prints it.

#include <QString>
#include <QStringList>
#include <string>

class TFirmware;
struct TFirmwareFault;

// The translated reason a firmware file was refused.
QString FirmwareFaultReason(const TFirmwareFault& fault);

// The firmware version a version code stands for, as a device reports it
// after the update: "011B" (major 01, minor 1B) is "1.27". Empty for a code
// that is not four hexadecimal digits.
QString FirmwareVersionText(const std::string& versionCode);

// The model a firmware file is for, by its name: the longest model code the
// tool knows (N20D, N20_3G, N05 ...) that the file name begins with; empty when
// the name begins with none.
QString FirmwareModelPrefix(const QString& path);

// The facts of a loaded firmware file, one translated "Caption: value" line
// each: model (by the file name), version, packet count and size of the image.
QStringList FirmwareInfoLines(const TFirmware& firmware, const QString& path);

// The translated refusal of a file whose name does not begin with the model
// code of the connected device.
QString FirmwareWrongModelReason(const QString& path, const QString& modelCode);
