// Quorvane - the few file-system steps the logo store takes, each either
// checked (raising EInOutError with the system's error code) or unchecked
// (its result ignored, as the store's steps are).
#pragma once

#include <string>

namespace store {

// True only when the attributes can be read and include the directory bit;
// a file of that name, or no entry at all, gives false.
bool directory_exists(std::string const& name);

// The process's current directory as the system spells it.
std::string current_directory();

// Makes a directory; raises EInOutError when it cannot.
void make_directory_checked(std::string const& name);

// Unchecked steps: a failure is not reported.
void copy_file(std::string const& from, std::string const& to);
void delete_file(std::string const& name);
void rename_file(std::string const& from, std::string const& to);
void create_directory(std::string const& name);
void remove_directory(std::string const& name);
void set_current_directory(std::string const& name);

}
