// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - the Windows file functions, over POSIX.
//
// Each function keeps its Win32 name, shape, return value and last-error
// code. Paths are 8-bit strings in the system code page (Windows-1252), in
// Windows form: a drive letter mapped to a host folder through the drive map
// (DriveMap.h), "\" as separator, names looked up without regard to case.
#pragma once

#include "platform/win32/Types.h"

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

// Last error.
DWORD GetLastError();
void SetLastError(DWORD code);

// Files.
BOOL CopyFileA(LPCSTR existing_name, LPCSTR new_name, BOOL fail_if_exists);
BOOL DeleteFileA(LPCSTR name);
BOOL MoveFileA(LPCSTR existing_name, LPCSTR new_name);
// With MOVEFILE_WRITE_THROUGH the rename is on the disk when the call
// returns: a folder moved is flushed first, the target's folder after.
BOOL MoveFileExA(LPCSTR existing_name, LPCSTR new_name, DWORD flags);
DWORD GetFileAttributesA(LPCSTR name);
// Only FILE_ATTRIBUTE_READONLY has an effect: it takes away or gives back
// the owner's write permission. The other attributes are accepted.
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);

// Directories.
BOOL CreateDirectoryA(LPCSTR name, void* security_attributes);
BOOL RemoveDirectoryA(LPCSTR name);
DWORD GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR name);
// Returns the length written (without the terminating zero), or the length
// needed including it when the buffer is too small. `file_part` may be null.
DWORD GetFullPathNameA(LPCSTR name, DWORD buffer_length, LPSTR buffer, LPSTR* file_part);

// Handles. Share modes are accepted and not enforced; security attributes
// and templates are not supported and must be null.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share_mode, void* security_attributes,
    DWORD creation_disposition, DWORD flags_and_attributes, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written, void* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD file_size_high);
// Writes what the system holds of the file through to the disk.
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);

// Directory listing. The pattern's last component may hold "*" and "?";
// matching is without regard to case. "." and ".." are listed as on Windows
// for folders other than a drive's root.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// The same, with a search that may leave out what is not a folder
// (FindExSearchLimitToDirectories): as on Windows a hint, which lets the
// listing skip files without looking at them, so the caller still checks
// the attributes. `find_data` is a WIN32_FIND_DATAA; either info level
// fills it the same.
enum FINDEX_INFO_LEVELS { FindExInfoStandard, FindExInfoBasic };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch, FindExSearchLimitToDirectories };
HANDLE FindFirstFileExA(LPCSTR pattern, FINDEX_INFO_LEVELS info_level, void* find_data, FINDEX_SEARCH_OPS search_op,
    void* search_filter, DWORD additional_flags);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Drives. Bit N of GetLogicalDrives is drive 'A' + N of the drive map.
DWORD GetLogicalDrives();
// `root` is a drive root such as "c:\".
UINT GetDriveTypeA(LPCSTR root);
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volume_name, DWORD volume_name_size, LPDWORD serial_number,
    LPDWORD max_component_length, LPDWORD file_system_flags, LPSTR file_system_name, DWORD file_system_name_size);
