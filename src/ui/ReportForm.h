#pragma once
// File > Report: the commissioning report of the configuration on the pages,
// in the window's language, in a print preview: printed, or saved as a PDF.
// A check box shows the secrets; the changes against a settings file or an
// entry of the device's history in the archive can be added.

#include "ArchiveTypes.h"
#include "PacketParser.h"
#include "Report.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class TCatalogue;

class TReportFrm : public QDialog {
    Q_OBJECT
public:
    TReportFrm(const TCatalogue& catalogue, QWidget* parent = nullptr);
    ~TReportFrm() override;

    // The report as the preview shows it now.
    const TReport& Report() const { return m_report; }
    QPrinter& Printer() { return *m_printer; }

    // The commands of the buttons.
    void PrintBtnClick();
    void SavePdfBtnClick();
    // Compares with nothing (index 0), a settings file the user picks (1), or
    // an archive entry listed after them.
    void CompareCmbChange(int index);

    QCheckBox* ReportSecretsChk = nullptr;
    QLabel* ReportCompareLab = nullptr;
    QComboBox* ReportCompareCmb = nullptr;
    QPrintPreviewWidget* NoLangPreview = nullptr;
    QPushButton* ReportPrintBtn = nullptr;
    QPushButton* ReportSavePdfBtn = nullptr;
    QPushButton* ReportCloseBtn = nullptr;

private:
    void Remake();
    void ListArchiveEntries();

    const TCatalogue& m_catalogue;
    std::unique_ptr<QPrinter> m_printer;
    TReport m_report;
    // What the report is compared with: its blocks and how the report names it.
    std::optional<std::pair<TPacketArray, QString>> m_compared;
    std::vector<TArchiveEntry> m_entries; // the device's history, newest first (without configurations)
    int m_compareIndex = 0;
};

// The window's File > Report: the dialog, modal, through the prompts.
void ShowReport(const TCatalogue& catalogue, QWidget* parent);
