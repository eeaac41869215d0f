// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the picker: a window of the program's classic look
// that lists the machines found, one row a machine, and gives back the one
// chosen.
//
// Enter (OK) or a double-click on a row chooses the selected machine; Esc
// (Cancel) or the title bar's close button chooses none. The list has the
// focus at start, its first row selected, so that Up and Down move through
// the machines and Enter chooses one.
#pragma once

#include "launcher/MachineFinder.h"
#include "launcher/MachineList.h"

#include "platform/vcl/controls/BitBtn.h"
#include "platform/vcl/controls/Form.h"
#include "platform/vcl/controls/Label.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// The row of a machine just found, while its disk is drive c:: its name,
// its emulator and label, its path, and the picture of its start-up screen
// (WindowsDisk.h). A screen that cannot be read leaves the picture empty
// and says why to `note`.
MachineRow row_of(Machine const& machine, std::function<void(std::string const&)> const& note);

class TFormMachines : public vcl::TForm {
public:
    TFormMachines();

    vcl::TLabel Label1 { 16, 12, 409, 13, "Double-Click the Windows machine whose logos you want to see." };
    MachineList ListMachines { 16, 32, 409, 4 * MachineList::RowHeight + 4 };
    vcl::TBitBtn BitBtnOK { 440, 32, 73, 33, vcl::TBitBtnKind::OK };
    vcl::TBitBtn BitBtnCancel { 440, 72, 73, 33, vcl::TBitBtnKind::Cancel };

    // The rows, with the disk each stands for, in the same order.
    void SetMachines(std::vector<MachineRow> rows, std::vector<std::string> disks);

    // The disk of the machine chosen, once one is.
    std::optional<std::string> const& Chosen() const { return m_chosen; }

private:
    void choose();

    std::vector<std::string> m_disks;
    std::optional<std::string> m_chosen;
};

}
