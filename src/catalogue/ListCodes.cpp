/*
 * Each entry's code rides as a QString in its item data, converted through TextCodec both ways, so
 * lookups compare converted texts.
 */
#include "ListCodes.h"

#include "ItemEncoding.h"
#include "TextCodec.h"

#include <QComboBox>

void AddCodedEntry(QComboBox* list, const QString& text, const std::string& code) {
    list->addItem(text, TextCodec::toQString(code));
}

std::string SelectedCode(const QComboBox* list) {
    const int index = list->currentIndex();
    return index < 0 ? std::string() : TextCodec::fromQString(list->itemData(index).toString());
}

int FindCode(const QComboBox* list, const std::string& code) {
    const QString wanted = TextCodec::toQString(code);
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toString() == wanted)
            return i;
    return -1;
}

std::string SelectedCodeItem(const QComboBox* list) {
    // FixWidth pads a short code with a leading zero and cuts a long one, so code "7" gives "07".
    return list->currentIndex() < 0 ? std::string("00") : FixWidth(SelectedCode(list), 2);
}
