#pragma once
// File > Archive...: the devices the archive knows, with a search over serial
// number, account, IMEI and model, and the chosen device's history. An entry
// can be opened onto the pages (as Open does with a settings file), compared
// with the pages, or saved as a settings file.
//
// The list of devices is fetched as it is scrolled, so the window opens at
// once on an archive of any size.

#include <QDialog>
#include <functional>
#include <optional>

#include "ArchiveTypes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class TArchive;
class TArchiveDevicesModel;

class TArchiveFrm : public QDialog {
    Q_OBJECT
public:
    // What the window does with a chosen entry: Open puts it onto the pages
    // (true when it did; the archive window then closes), Compare compares it
    // with the pages (its windows over this one).
    struct TActions {
        std::function<bool(const TArchiveEntry&)> Open;
        std::function<void(const TArchiveEntry&, QWidget* parent)> Compare;
    };

    // The archive is open, used on this thread, and outlives the window.
    TArchiveFrm(TArchive& archive, TActions actions, QWidget* parent = nullptr);
    ~TArchiveFrm() override;

    // The filter in force now (typing applies it after a short pause).
    void ApplyFilter();
    // The devices shown (fetched so far) and the entries of the chosen one.
    int DeviceRows() const;
    int EntryRows() const;
    // Chooses a device by its row, and an entry of its history by its row.
    void ChooseDevice(int row);
    void ChooseEntry(int row);
    // The chosen entry with its configuration; nothing when none is chosen
    // or the archive refused (said in a message).
    std::optional<TArchiveEntry> ChosenEntry();

    void OpenBtnClick();
    void CompareBtnClick();
    void SaveBtnClick();

    QLabel* NoLangWhereLab = nullptr;
    QLabel* ArchiveFilterLab = nullptr;
    QLineEdit* ArchiveFilterEdt = nullptr;
    QTableView* ArchiveDevicesGrd = nullptr;
    QLabel* NoLangHistoryLab = nullptr;
    QTableWidget* ArchiveHistoryGrd = nullptr;
    QPushButton* ArchiveOpenBtn = nullptr;
    QPushButton* ArchiveCompareBtn = nullptr;
    QPushButton* ArchiveSaveBtn = nullptr;
    QPushButton* ArchiveCloseBtn = nullptr;

private:
    void ShowHistory();
    void UpdateButtons();
    void ShowFault(const TArchiveError& error);

    TArchive& m_archive;
    TActions m_actions;
    TArchiveDevicesModel* m_devices = nullptr;
    QTimer* m_filterDelay = nullptr;
    QString m_serial; // the device whose history is shown
};
