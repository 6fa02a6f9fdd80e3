#pragma once
// Compare with file: the configuration on the pages against a settings file,
// item by item, and the file's values taken over for the items the user ticks.
// Installers check a device against the site's reference file with it.

#include "SettingsCompare.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCatalogue;

// What the pages are compared with, a settings file or an entry of the
// archive, and the texts that name it: the window's title, its first line,
// the hint, the header of its values, and the messages when nothing differs
// and when ticked values did not reach the pages as they are there.
struct TCompareSource {
    QString Title;
    QString Line;
    QString Hint;
    QString Column;
    QString Same;
    QString NotTaken; // with %1 for the number of values
};
TCompareSource SettingsFileSource(const QString& fileName);
// description names the entry ("N20D 000123456, 2026-03-04 14:22:05, Write, anna").
TCompareSource ArchiveEntrySource(const QString& description);

class TCompareSettingsFrm : public QDialog {
    Q_OBJECT
public:
    // One row per difference: where the setting is on the pages, its caption,
    // and the value of each side as the pages display it (stored value in the
    // tooltip).
    TCompareSettingsFrm(const TCompareSource& source, std::vector<TShownDifference> differences,
                        QWidget* parent = nullptr);
    TCompareSettingsFrm(const QString& fileName, std::vector<TShownDifference> differences,
                        QWidget* parent = nullptr)
        : TCompareSettingsFrm(SettingsFileSource(fileName), std::move(differences), parent) {}

    // The differences ticked now, in the order shown.
    std::vector<TSettingsDifference> Ticked() const;
    // Ticks or unticks a row that can be taken over.
    void SetTicked(int row, bool ticked);
    void TickAll(bool ticked);
    int RowCount() const;

    QLabel* NoLangFileLab = nullptr;
    QLabel* CompareHintLab = nullptr;
    QTreeWidget* DifferencesTrv = nullptr;
    QPushButton* TickAllBtn = nullptr;
    QPushButton* TickNoneBtn = nullptr;
    QPushButton* TakeOverBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateTakeOver();
    void FitColumns();

    std::vector<TShownDifference> m_differences;
};

// The window's "Compare with file" command: asks for a settings file, shows
// how the pages differ from it and takes over the values the user ticks,
// through the pages' readers. "ErrorLoadSettings" for a file that cannot be
// read; a message when nothing differs. True when values were taken over.
bool CompareWithSettingsFile(TCatalogue& catalogue, QWidget* parent);

// The same with a configuration in hand (an entry of the archive), as a
// settings file holds it: a message when nothing differs, else the window.
bool CompareWithConfiguration(TCatalogue& catalogue, QWidget* parent, const TCompareSource& source,
                              const TPacketArray& configuration);
