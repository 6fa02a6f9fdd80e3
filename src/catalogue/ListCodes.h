#pragma once
// Entries of the pages' drop-down lists that carry a list code: the two-character
// code the device names an entry by (panel types, protocols, SMS languages, IN1
// and PGM functions) rides on the entry as its item data.

#include <QString>
#include <Qt>
#include <string>

class QComboBox;

// Entries whose text the tool makes from a translation keep the key (and a text
// appended to the translation, such as "_SIM1"), so they follow a change of
// language.
inline constexpr int kEntryKeyRole = Qt::UserRole + 1;
inline constexpr int kEntrySuffixRole = Qt::UserRole + 2;

// Appends an entry with its code.
void AddCodedEntry(QComboBox* list, const QString& text, const std::string& code);
// The code of the selected entry; empty when nothing is selected.
std::string SelectedCode(const QComboBox* list);
// The first entry with the code, or -1.
int FindCode(const QComboBox* list, const std::string& code);
// The code of the selected entry as a group 0 value: two characters, "00" when
// nothing is selected.
std::string SelectedCodeItem(const QComboBox* list);
