// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the drive box: a drop-down list of the drives.
//
// The box lists the drives of the drive map in letter order, each with a
// picture of its kind and its label (DriveInfo.h), and shows its current
// drive, which starts as the drive of the current directory when the box
// is made; the drives themselves are read when the box is first drawn or
// asked for, so a box made hidden costs nothing. The user picks another drive from the list that drops down on a
// click, F4 or Alt+Down, or with the arrow keys or the drive's letter
// while the box is closed, as on Windows; each pick of a different drive
// raises OnChange. The box keeps showing the picked drive even when the
// handler then cannot enter it.
#pragma once

#include "platform/vcl/filectrl/DriveInfo.h"
#include "platform/vcl/filectrl/ListItem.h"

#include <FL/Fl_Widget.H>

#include <functional>
#include <string>
#include <vector>

namespace vcl {

class DropDown;

class TDriveComboBox : public Fl_Widget {
public:
    TDriveComboBox(int x, int y, int w, int h);
    ~TDriveComboBox() override;
    TDriveComboBox(TDriveComboBox const&) = delete;
    TDriveComboBox& operator=(TDriveComboBox const&) = delete;

    // Raised when the user picks a different drive.
    std::function<void()> OnChange;

    // The current drive's letter, lower case.
    char Drive() const { return m_drive; }

    // The drives' captions as the screen shows them, in UTF-8, in letter order.
    std::vector<std::string> Items() const;

    // Whether the list is dropped down.
    bool DroppedDown() const { return m_drop_down != nullptr; }

    int handle(int event) override;

protected:
    void draw() override;

private:
    int current_index() const;
    // The drives and their lines, read on first use.
    std::vector<DriveInfo> const& drives() const;
    std::vector<ListItem> const& items() const;
    void pick_by_user(int index);
    void drop_down();
    bool handle_key();

    mutable bool m_drives_read = false;
    mutable std::vector<DriveInfo> m_drives;
    mutable std::vector<ListItem> m_items;
    char m_drive;
    DropDown* m_drop_down = nullptr;
};

}
