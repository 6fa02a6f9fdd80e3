#pragma once
// Page "TextSMSreportingTbs": text SMS settings and recipients (telephones and
// the events each receives), account name and names tables.

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class TNamesPanel;
class TNextGrid;

class TTextSmsPage : public QWidget {
    Q_OBJECT
public:
    explicit TTextSmsPage(QWidget* parent = nullptr);

    QLabel* SMSlanguageLab() const { return m_smsLanguageLab; }
    QComboBox* SMSlanguageCmb() const { return m_smsLanguageCmb; }
    QLabel* SendSMSLab() const { return m_sendSmsLab; }
    QComboBox* SendSMSTypeCmb() const { return m_sendSmsTypeCmb; }
    // Telephones T1 to T4: name column, telephone column.
    TNextGrid* PhoneNamesGrd() const { return m_phoneNamesGrd; }
    // Event classes (rows) sent to each telephone (check-box columns T1 to T4).
    TNextGrid* EventsSelectionGrd() const { return m_eventsSelectionGrd; }
    TNamesPanel* NamesPanel() const { return m_namesPanel; }

    // Refills the entries "DescribedOnly" and "All" in the language of the
    // moment, keeping the selected entry.
    void FillSendSmsTypes(const std::function<QString(const QString&)>& lookup);

private:
    QLabel* m_smsLanguageLab;
    QComboBox* m_smsLanguageCmb;
    QLabel* m_sendSmsLab;
    QComboBox* m_sendSmsTypeCmb;
    TNextGrid* m_phoneNamesGrd;
    TNextGrid* m_eventsSelectionGrd;
    TNamesPanel* m_namesPanel;
};
