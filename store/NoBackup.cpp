// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoBackup.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win32/Types.h"

namespace store {

// Turns the failure of the backup step into the error to raise. The failure is thrown again to
// learn its class: an EInOutError is rebuilt with its code, another rtl::Exception with its
// message, each with a new explanation beneath. An empty pointer comes back as it is.
std::exception_ptr explained_backup_failure(std::exception_ptr const& failure, std::string const& home_folder)
{
    if (!failure)
        return failure;
    std::string const home = home_folder.empty() ? "the folder the program runs from" : home_folder;
    std::string const meaning = " The previews show the logos as the drive holds them; no logo will be changed "
                                "until a back-up can be made.";
    try {
        std::rethrow_exception(failure);
    } catch (rtl::EInOutError const& error) {
        // Only a full disk tells the user to make room; this text replaces what the file layer
        // said, which the two cases below put first.
        if (error.ErrorCode() == ERROR_DISK_FULL || error.ErrorCode() == ERROR_HANDLE_DISK_FULL) {
            return std::make_exception_ptr(rtl::EInOutError(error.ErrorCode(),
                "The disk of the home folder " + home + " is full, so no back-up of the logos could be made."
                    + meaning + " Make room on that disk and start the program again."));
        }
        std::string const said = error.Detail().empty() ? "" : error.Detail() + " ";
        return std::make_exception_ptr(
            rtl::EInOutError(error.ErrorCode(), said + "No back-up of the logos could be made in " + home + "." + meaning));
    } catch (rtl::Exception const& error) {
        std::string const said = error.Detail().empty() ? "" : error.Detail() + " ";
        return std::make_exception_ptr(
            rtl::Exception(error.Message(), said + "No back-up of the logos could be made." + meaning));
    } catch (...) {
    }
    // Reached for a failure that is no rtl::Exception, handed on unchanged.
    return failure;
}

}
