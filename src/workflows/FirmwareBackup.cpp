/*
 * Saves the device's configuration to a settings file before a firmware update, reading the device
 * first through the configuration flow when the flow holds no copy of it. Question asks the target
 * for a file name and keeps it in m_offered, so the Run that follows writes to the file the user
 * was shown. Run clears that name, so a later Run without a question asks the target again. A
 * saved file's bytes also go to the flow's archive hook.
 */
#include "FirmwareBackup.h"

#include "ArchiveHook.h"
#include "ConfigurationFlow.h"
#include "N_Language.h"
#include "N_SettingsFile.h"
#include "SettingsFileFlow.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// More backups of one device on one day than anyone keeps: past this the last
// name is taken (and replaced whole).
constexpr int kMaxNumberedNames = 999;

} // namespace

TFirmwareBackup::TFirmwareBackup(TConfigurationFlow& flow, std::function<QString()> target,
                                 std::function<bool()> connected)
    : m_flow(flow), m_target(std::move(target)), m_connected(std::move(connected)) {}

// With no connected callback the link counts as always up.
bool TFirmwareBackup::Available() {
    return !m_connected || m_connected();
}

bool TFirmwareBackup::NeedsRead() const {
    return !m_flow.DeviceCopy().has_value();
}

QString TFirmwareBackup::Question() {
    // The target is asked here, once per offer; an empty answer leaves the target line out of the
    // question.
    m_offered = m_target ? m_target() : QString();
    QString text = Lookup(QStringLiteral("FirmwareBackupOffer"));
    if (!m_offered.isEmpty())
        text += QStringLiteral("\r\n\r\n") +
                Lookup(QStringLiteral("FirmwareBackupTarget")).arg(QDir::toNativeSeparators(m_offered));
    if (NeedsRead())
        text += QStringLiteral("\r\n\r\n") + Lookup(QStringLiteral("FirmwareBackupReadFirst"));
    return text;
}

TBackupOutcome TFirmwareBackup::Run() {
    TBackupOutcome outcome;
    // The file the question named, if one was asked; else the one for now.
    const QString offered = m_offered;
    // Cleared before anything can fail, so a stale name never carries over to a later Run.
    m_offered.clear();
    if (NeedsRead()) {
        const TFlowResult read = m_flow.ReadConfiguration(false);
        // Done alone is not enough: the read must also have left a device copy. A cancelled access
        // code question gets its own reason; every other failure gets the generic one.
        if (read != TFlowResult::Done || NeedsRead()) {
            outcome.FileName = offered;
            outcome.Reason = Lookup(read == TFlowResult::Cancelled ? QStringLiteral("FirmwareBackupReadCancelled")
                                                                   : QStringLiteral("FirmwareBackupNotRead"));
            return outcome;
        }
    }
    // When no question was asked, the target is asked now; if it also gives nothing, the backup
    // ends with the generic save error.
    outcome.FileName = !offered.isEmpty() ? offered : m_target ? m_target() : QString();
    if (outcome.FileName.isEmpty()) {
        outcome.Reason = Lookup(QStringLiteral("ErrorSaveSettings"));
        return outcome;
    }
    const QString folder = QFileInfo(outcome.FileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        outcome.Reason = Lookup(QStringLiteral("FirmwareBackupNoFolder")).arg(QDir::toNativeSeparators(folder));
        return outcome;
    }
    std::string bytes;
    std::string refused;
    // TryFormat can refuse a value and name it in `refused`, which is then explained through
    // SettingsFileRefusal; with nothing refused, the save itself failed and the file is named
    // instead.
    if (!TSettingsFile::TryFormat(*m_flow.DeviceCopy(), bytes, &refused) ||
        !TSettingsFile::SaveBytes(outcome.FileName, bytes)) {
        outcome.Reason =
            !refused.empty()
                ? SettingsFileRefusal(m_flow.Catalogue(), refused)
                : Lookup(QStringLiteral("FirmwareBackupNotWritten")).arg(QDir::toNativeSeparators(outcome.FileName));
        return outcome;
    }
    // Made absolute only after the save succeeded, so the note shown later points at the real
    // file.
    outcome.FileName = QFileInfo(outcome.FileName).absoluteFilePath();
    outcome.Saved = true;
    // The archive keeps what the backup file holds.
    ArchiveConfiguration(m_flow.Archive(), m_flow.Catalogue(), TArchiveOperation::Backup, bytes);
    return outcome;
}

QString TFirmwareBackup::DefaultFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Nconfig backups"));
}

QString TFirmwareBackup::FreePath(const QString& folder, const QString& fileName) {
    const QDir dir(folder);
    QString path = dir.filePath(fileName);
    const QFileInfo name(fileName);
    const QString base = name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : QLatin1Char('.') + name.suffix();
    // Example: for "N20_a.b.nst" the base is "N20_a.b" and the suffix ".nst", so the names tried
    // are "N20_a.b_2.nst", then "N20_a.b_3.nst" and so on. Once n passes 999 the loop stops and
    // "_999" is returned whether or not that file exists.
    for (int n = 2; QFileInfo::exists(path) && n <= kMaxNumberedNames; ++n)
        path = dir.filePath(QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix));
    return path;
}
