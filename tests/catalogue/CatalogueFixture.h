#pragma once
// A catalogue on headless pages, with translations that are the keys
// themselves and a host resolver the test controls, plus helpers that name
// controls by their object names.

#include "Catalogue.h"
#include "ListCodes.h"
#include "NextGrid.h"
#include "PageMain.h"
#include "PageReporting.h"
#include "PageSettings.h"
#include "PageTextSms.h"
#include "SpinEdit.h"
#include "StatusPanel.h"
#include "TextCodec.h"
#include "TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

struct TCatalogueFixture {
    THeadlessPages pages;
    bool fullAccess = true;
    // What the resolver answers for the cloud host name, and how often it was asked.
    QString resolved = QStringLiteral("0");
    int resolveCalls = 0;
    // Appended to every translation (" %1 %2" shows the arguments of a message).
    QString lookupSuffix;
    TCatalogue catalogue{pages.Controls(), Services()};

    TCatalogueServices Services() {
        TCatalogueServices services;
        services.Lookup = [this](const QString& key) { return key + lookupSuffix; };
        services.FullAccess = [this] { return fullAccess; };
        services.ResolveHost = [this](const QString&) {
            ++resolveCalls;
            return resolved;
        };
        return services;
    }

    const TCatalogueControls& c() const { return pages.Controls(); }
    TMainPage* Main() const { return c().MainTbs; }
    TReportingPage* Rep() const { return c().GPRSGSMReportingTbs; }
    TTextSmsPage* Sms() const { return c().TextSMSreportingTbs; }
    TSettingsPage* Settings() const { return c().ComportTbs; }

    // The status reply of a device.
    void Identify(const std::string& model, const std::string& version = "Ver: 1.27") {
        catalogue.DispatchReply("F1", {{"000", model}, {"001", "1"}, {"002", version}});
    }
    void Read(const TPacketDataArray& items) { catalogue.DispatchReply("F3", items); }
    TPacketDataArray Build() const {
        TPacketDataArray list{{"xxx", "stale"}};
        catalogue.BuildGroup0(list);
        return list;
    }

    // The device lists a read brings after group 0 (panel types, protocols, SMS
    // languages), each selecting the entry of its pending code.
    void DeliverLists(const std::vector<std::pair<std::string, std::string>>& protocols = {
                          {"01", "TCP"}, {"02", "UDP"}, {"10", "VLX_TCP"}, {"83", "Direct receiver"}}) {
        auto deliver = [this](char group, const std::vector<std::pair<std::string, std::string>>& entries) {
            TPacketDataArray items;
            for (const auto& [code, text] : entries)
                items.push_back({group + std::to_string(10 + items.size()), code + " " + text});
            catalogue.DispatchReply("F3", items);
        };
        deliver('6', {{"01", "Panel A"}, {"02", "Panel B"}});
        deliver('7', protocols);
        deliver('8', {{"01", "English"}, {"02", "Deutsch"}});
    }

    template <typename T = QWidget> T* Find(const QString& name) const {
        T* found = Main()->parentWidget()->findChild<T*>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }

    // What a control shows, as text: a check box "1" or "0", a list its entry
    // ("<none>" without one), a spin edit its number, an edit or panel its text;
    // "Grid[row,column]" a grid cell (a check box cell "1" or "0").
    QString State(const QString& name) const {
        static const QRegularExpression cell(QStringLiteral("^(\\w+)\\[(\\d+),(\\d+)\\]$"));
        if (const auto match = cell.match(name); match.hasMatch()) {
            auto* grid = Find<TNextGrid>(match.captured(1));
            const int row = match.captured(2).toInt();
            const int column = match.captured(3).toInt();
            if (grid->Column(column).Kind == TNextGrid::TColumnKind::CheckBox)
                return grid->Checked(row, column) ? QStringLiteral("1") : QStringLiteral("0");
            return grid->CellText(row, column);
        }
        QWidget* control = Find(name);
        if (auto* box = qobject_cast<QCheckBox*>(control))
            return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        if (auto* list = qobject_cast<QComboBox*>(control))
            return list->currentIndex() < 0 ? QStringLiteral("<none>") : list->currentText();
        if (auto* spin = qobject_cast<TSpinEdit*>(control))
            return QString::number(spin->Value());
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text();
        if (auto* panel = qobject_cast<TStatusPanel*>(control))
            return panel->text();
        return QStringLiteral("<unknown control>");
    }

    // Checks "Name=state" pairs (state as State gives it).
    void Expect(const QStringList& expectations) const {
        for (const QString& expectation : expectations) {
            const qsizetype equals = expectation.indexOf(QLatin1Char('='));
            const QString name = expectation.left(equals);
            const QString actual = State(name);
            const QString expected = expectation.mid(equals + 1);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("%1: shows '%2', expected '%3'").arg(name, actual, expected)));
        }
    }

    bool Enabled(const QString& name) const { return Find(name)->isEnabled(); }

    // Sets controls from "Name=value" pairs as the user would leave them: a
    // check box "1" or "0", a spin edit or edit its text, a grid cell its text.
    void Set(const QStringList& settings) const {
        static const QRegularExpression cell(QStringLiteral("^(\\w+)\\[(\\d+),(\\d+)\\]$"));
        for (const QString& setting : settings) {
            const qsizetype equals = setting.indexOf(QLatin1Char('='));
            const QString name = setting.left(equals);
            const QString value = setting.mid(equals + 1);
            if (const auto match = cell.match(name); match.hasMatch()) {
                auto* grid = Find<TNextGrid>(match.captured(1));
                const int row = match.captured(2).toInt();
                const int column = match.captured(3).toInt();
                if (grid->Column(column).Kind == TNextGrid::TColumnKind::CheckBox)
                    grid->SetChecked(row, column, value == QLatin1String("1"));
                else
                    grid->SetCellText(row, column, value);
                continue;
            }
            QWidget* control = Find(name);
            if (auto* box = qobject_cast<QCheckBox*>(control))
                box->setChecked(value == QLatin1String("1"));
            else if (auto* spin = qobject_cast<TSpinEdit*>(control))
                spin->SetReceivedValue(value.toInt());
            else if (auto* edit = qobject_cast<QLineEdit*>(control))
                SetTextUncut(edit, value);
            else
                qWarning("cannot set %s", qPrintable(name));
        }
    }
};

// Items written as "id=value" strings, for readable test tables.
inline TPacketDataArray Items(const QStringList& pairs) {
    TPacketDataArray items;
    for (const QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        items.push_back({TextCodec::fromQString(pair.left(equals)), TextCodec::fromQString(pair.mid(equals + 1))});
    }
    return items;
}

// The value of an item of a list, or "<absent>".
inline QString ValueOf(const TPacketDataArray& list, const std::string& id) {
    for (const TPacketData& item : list)
        if (item.Id == id)
            return TextCodec::toQString(item.Value);
    return QStringLiteral("<absent>");
}

// "id=value" for every item, for comparing whole lists.
inline QStringList Pairs(const TPacketDataArray& list) {
    QStringList pairs;
    for (const TPacketData& item : list)
        pairs << TextCodec::toQString(item.Id) + QLatin1Char('=') + TextCodec::toQString(item.Value);
    return pairs;
}

inline QStringList Ids(const TPacketDataArray& list) {
    QStringList ids;
    for (const TPacketData& item : list)
        ids << TextCodec::toQString(item.Id);
    return ids;
}
