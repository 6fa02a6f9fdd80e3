#pragma once
// Groups 1 to 5: the account name, the partition, user and zone names tables
// and the special event codes table.

#include "Catalogue.h"

class TNamesGroups {
public:
    explicit TNamesGroups(const TCatalogueControls& controls);

    void ApplyGroup1(const TPacketDataArray& items);
    void ApplyGroup2(const TPacketDataArray& items);
    void ApplyGroup3(const TPacketDataArray& items);
    void ApplyGroup4(const TPacketDataArray& items);
    void ApplyGroup5(const TPacketDataArray& items);

    void BuildGroup1(TPacketDataArray& list) const;
    void BuildGroup2(TPacketDataArray& list) const;
    void BuildGroup3(TPacketDataArray& list) const;
    void BuildGroup4(TPacketDataArray& list) const;
    void BuildGroup5(TPacketDataArray& list) const;

private:
    TCatalogueControls m_controls;
};
