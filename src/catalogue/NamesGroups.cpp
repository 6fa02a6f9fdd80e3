#include "NamesGroups.h"

TNamesGroups::TNamesGroups(const TCatalogueControls& controls) : m_controls(controls) {}

void TNamesGroups::ApplyGroup1(const TPacketDataArray&) {}
void TNamesGroups::ApplyGroup2(const TPacketDataArray&) {}
void TNamesGroups::ApplyGroup3(const TPacketDataArray&) {}
void TNamesGroups::ApplyGroup4(const TPacketDataArray&) {}
void TNamesGroups::ApplyGroup5(const TPacketDataArray&) {}

void TNamesGroups::BuildGroup1(TPacketDataArray& list) const { list.clear(); }
void TNamesGroups::BuildGroup2(TPacketDataArray& list) const { list.clear(); }
void TNamesGroups::BuildGroup3(TPacketDataArray& list) const { list.clear(); }
void TNamesGroups::BuildGroup4(TPacketDataArray& list) const { list.clear(); }
void TNamesGroups::BuildGroup5(TPacketDataArray& list) const { list.clear(); }
