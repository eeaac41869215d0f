// Quorvane - which kind of volume each drive is.
#include "platform/win32/Volume.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/HostVolume.h"

namespace win32 {

std::shared_ptr<Volume> volume_of_drive(char letter)
{
    auto const root = drive_root(letter);
    if (!root)
        return nullptr;
    return std::make_shared<HostVolume>(*root);
}

}
