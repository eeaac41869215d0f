// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane launcher - the picker window.
#include "launcher/MachinePicker.h"

#include "platform/rtl/Exceptions.h"

namespace launcher {

// Turns a found machine into a row of the list, and runs the form that gives back the disk chosen.
// Rows and disks are parallel vectors, so the selected index is all that links a line on the
// screen to its path. A picture that fails to load is reported and costs only the picture, not the
// row.
MachineRow row_of(Machine const& machine, std::function<void(std::string const&)> const& note)
{
    MachineRow row;
    row.name = machine.disk.machine;
    row.details = std::string(emulator_name(machine.disk.emulator))
        + (machine.look.label.empty() ? "" : " - " + machine.look.label) + (machine.look.in_use ? " - in use" : "");
    row.path = machine.disk.path;
    try {
        if (auto const screen = start_up_screen(machine.look))
            row.picture.LoadBitmapFromMemory(*screen);
    } catch (rtl::Exception const& error) {
        note("no picture of " + machine.disk.path + ": " + error.Message());
    }
    return row;
}

TFormMachines::TFormMachines()
    : TForm(529, 4 * MachineList::RowHeight + 52, "Quorvane - Choose a Machine")
{
    end();
    DefaultButton = &BitBtnOK;
    CancelButton = &BitBtnCancel;
    ActiveControl = &ListMachines;
    BitBtnOK.OnClick = [this] { choose(); };
    BitBtnCancel.OnClick = [this] { Close(); };
    ListMachines.OnOpen = [this] { choose(); };
}

void TFormMachines::SetMachines(std::vector<MachineRow> rows, std::vector<std::string> disks)
{
    m_disks = std::move(disks);
    ListMachines.SetRows(std::move(rows));
}

void TFormMachines::choose()
{
    int const selected = ListMachines.Selected();
    // With no row selected the window stays open and nothing is chosen.
    if (selected < 0 || selected >= static_cast<int>(m_disks.size()))
        return;
    // Stored before closing; Cancel closes without it, so an empty Chosen() means no choice.
    m_chosen = m_disks[static_cast<std::size_t>(selected)];
    Close();
}

}
