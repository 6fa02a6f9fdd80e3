/*
 * Implements the model and version rules over raw device texts: the model lists, a case-sensitive
 * prefix test against a list, exact model tests, a byte-wise version order, and helpers that strip
 * or add the "Dev: " and "Ver: " prefixes. KnownModelText ties these together by comparing
 * upper-cased names without their prefix against each known family.
 */
#include "DeviceIdentity.h"

#include <algorithm>

const TModelList N3Family = {"Dev: N3", "Dev: W3", "Dev: N32", "Dev: W32"};
const TModelList N05List = {"Dev: N05"};
const TModelList N20Family = {"Dev: N20",  "Dev: W20",  "Dev: N20C",  "Dev: N20D",
                              "Dev: N20F", "Dev: NF20", "Dev: N20_3G"};
const TModelList N20CList = {"Dev: N20C"};
const TModelList NF20List = {"Dev: NF20"};
const TModelList N20_3GList = {"Dev: N20_3G"};

bool StartsWithAny(const std::string& text, const TModelList& list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        // The size check rejects a text shorter than the entry before any bytes are compared, so
        // "Dev: N2" matches no list.
        return text.size() >= entry.size() && text.compare(0, entry.size(), entry) == 0;
    });
}

bool IsN20D(const std::string& model) {
    return model == "Dev: N20D";
}

bool IsN20F(const std::string& model) {
    return model == "Dev: N20F";
}

bool VersionBefore(const std::string& a, const std::string& b) {
    // Explicitly unsigned: a version text may hold bytes above 0x7F, which must
    // sort after every ASCII byte whatever the signedness of char.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool VersionEquals(const std::string& a, const std::string& b) {
    return a == b;
}

namespace {

const std::string kModelPrefix = "Dev: ";
const std::string kVersionPrefix = "Ver: ";

std::string WithoutPrefix(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal and comes back unchanged, so "Dev:" stays
    // "Dev:".
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

std::string Upper(std::string text) {
    // Only ASCII letters change; bytes above 0x7F stay as they are, so the result does not depend
    // on the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

} // namespace

std::string ModelName(const std::string& modelText) {
    return WithoutPrefix(modelText, kModelPrefix);
}

std::string VersionNumber(const std::string& versionText) {
    return WithoutPrefix(versionText, kVersionPrefix);
}

std::string KnownModelText(const std::string& typed) {
    const std::string wanted = Upper(ModelName(typed));
    // The single-model lists only repeat entries of N20Family, so these three lists cover every
    // known model; the first match is returned, and "n20d" becomes "N20D" and yields "Dev: N20D".
    for (const TModelList* list : {&N3Family, &N05List, &N20Family})
        for (const std::string& model : *list)
            if (Upper(ModelName(model)) == wanted)
                return model;
    return {};
}

std::string VersionText(const std::string& typed) {
    return kVersionPrefix + VersionNumber(typed);
}
