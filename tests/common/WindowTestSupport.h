#pragma once
// The main window as the window tests drive it: the demo device of the test's
// choosing, the sections the tree offers, and buttons or keys pressed as a
// user does, waiting until the command they start is over.

#include "ComPort.h"
#include "DeviceEmulator.h"
#include "EmulatorTransport.h"
#include "Main.h"
#include "N_WaitForm.h"
#include "SectionTree.h"

#include <QAbstractButton>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The window's port opens an emulator of the test's choosing as its demo device.
struct DemoLink {
    DeviceEmulator device{EmulatorFamily::N20D};

    void Attach(TMainFormFrm& window) {
        window.MainComPort()->SetDemoFactory(
            [this] { return std::unique_ptr<ITransport>(new EmulatorTransport(&device)); });
        window.MainComPort()->SetPortName(kDemoPortName);
    }
};

// The keys of the top-level sections of the tree, in order.
inline QStringList TreeKeys(const QTreeWidget* tree) {
    QStringList keys;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        keys << SectionKey(tree->topLevelItem(i));
    return keys;
}

// The top-level node of a section key, or nullptr.
inline QTreeWidgetItem* NodeOf(const QTreeWidget* tree, const QString& key) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (SectionKey(tree->topLevelItem(i)) == key)
            return tree->topLevelItem(i);
    return nullptr;
}

// How long a command started by a click or a key may take before the wait for
// its end gives up: generous, for a loaded machine.
inline constexpr int kCommandWaitMs = 20000;

// Clicks a button as the user does and waits until the command it started is
// over (no wait window shown).
inline bool ClickAndWait(QAbstractButton* button) {
    button->click();
    return QTest::qWaitFor([] { return WaitWindow() == nullptr; }, kCommandWaitMs);
}

// Presses a key in a widget and waits the same way.
inline bool KeyAndWait(QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key);
    return QTest::qWaitFor([] { return WaitWindow() == nullptr; }, kCommandWaitMs);
}
