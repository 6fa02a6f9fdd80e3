#pragma once
// The names part of the text SMS reporting page: the account name and the
// partition, user and zone names tables.

#include <QWidget>

class QLabel;
class QLineEdit;
class TNextGrid;

class TNamesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TNamesPanel(QWidget* parent = nullptr);

    QLabel* AccountNameLab() const { return m_accountNameLab; }
    QLineEdit* AccountNameEdt() const { return m_accountNameEdt; }
    // Captions over the tables, which have no header row.
    QLabel* PartitionsNamesLab() const { return m_partitionsLab; }
    QLabel* UsersNamesLab() const { return m_usersLab; }
    QLabel* ZonesNamesLab() const { return m_zonesLab; }
    TNextGrid* PartitionsNamesGrd() const { return m_partitionsGrd; }
    TNextGrid* UsersNamesGrd() const { return m_usersGrd; }
    TNextGrid* ZonesNamesGrd() const { return m_zonesGrd; }

private:
    QLabel* m_accountNameLab;
    QLineEdit* m_accountNameEdt;
    QLabel* m_partitionsLab;
    QLabel* m_usersLab;
    QLabel* m_zonesLab;
    TNextGrid* m_partitionsGrd;
    TNextGrid* m_usersGrd;
    TNextGrid* m_zonesGrd;
};
