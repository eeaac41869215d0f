// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - which kind of volume each drive is.
#include "platform/win32/Volume.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/HostVolume.h"
#include "platform/win32/ImageVolume.h"
#include "platform/win32/SysCalls.h"

#include <map>

namespace win32 {

std::shared_ptr<Volume> volume_of_drive(char letter)
{
    auto const root = drive_root(letter);
    if (!root)
        return nullptr;
    struct stat info {};
    if (sys_calls().stat(root->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // One volume for each image, whichever drives name it, so that what
        // it knows of the image is kept between calls.
        static std::map<std::string, std::shared_ptr<ImageVolume>> images;
        auto& image = images[*root];
        if (!image)
            image = std::make_shared<ImageVolume>(*root);
        return image;
    }
    return std::make_shared<HostVolume>(*root);
}

}
