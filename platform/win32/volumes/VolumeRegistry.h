// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - which kind of volume each drive is.
//
// The one place that picks a volume for a drive's root: a folder, or
// a name that is not there, is a host folder; a regular file is a disk
// image, probed once by each kind of image volume in turn, and the first
// kind that takes it makes the drive's volume. A file no kind takes is a
// drive with no medium, whose problem() says what the file is and what to
// do about it (ImageRefusal.h). A new kind of volume is a folder beside
// host/ and fat/ and one row of the table in VolumeRegistry.cpp.
#pragma once

#include "platform/win32/volumes/Volume.h"

#include <memory>
#include <string>

namespace win32 {

// The volume of a drive whose map entry is the host path `root`. The same
// volume is given for an image file while the
// file stays the one it was when probed (device, inode and size), so that
// what it knows of the image is kept between calls; a file no kind took is
// probed again whenever it changes.
std::shared_ptr<Volume> volume_at(std::string const& root);

// Lets every disk image go: the daemon that shows a container image is
// stopped, so that QEMU closes the image and a virtual machine may take it.
// For the end of each piece of work (the message loop calls it after each
// event); the next use of the drive starts the daemon again.
void let_images_go();

// The end of the run: lets every image go and takes the run's own files
// out of the folder of the views.
void end_images();

}
