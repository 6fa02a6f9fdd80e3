#pragma once
// The names part of the text SMS reporting page: the account name and the
// partition, user and zone names tables.

#include <QWidget>

class QLineEdit;
class TNextGrid;

class TNamesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TNamesPanel(QWidget* parent = nullptr);

    QLineEdit* AccountNameEdt() const { return m_accountNameEdt; }
    TNextGrid* PartitionsNamesGrd() const { return m_partitionsGrd; }
    TNextGrid* UsersNamesGrd() const { return m_usersGrd; }
    TNextGrid* ZonesNamesGrd() const { return m_zonesGrd; }

private:
    QLineEdit* m_accountNameEdt;
    TNextGrid* m_partitionsGrd;
    TNextGrid* m_usersGrd;
    TNextGrid* m_zonesGrd;
};
