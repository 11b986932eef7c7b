#pragma once
// The names pictures are saved under in a folder the user chose: taken from
// their addresses, but never a path. Whatever the address holds (folders,
// "..", encoded slashes, control characters), a name is one plain file name
// of that folder.
#include <functional>
#include <string>
#include <vector>

namespace qfb {

// The last part of the address (without query or fragment), percent-decoded,
// stripped of folders, control characters and the signs file systems refuse,
// with ".jpg" added when it does not end so; "image.jpg" when nothing is
// left. Windows-1252 bytes.
std::string SavedPictureName(const std::string& address);

// The names of every picture, in order: a second picture of the same name
// (case aside) gets " (2)" before its extension, a third " (3)"... taken
// says whether a name is already used in the folder, and then it is skipped
// too.
std::vector<std::string> SavedPictureNames(const std::vector<std::string>& addresses,
                                           const std::function<bool(const std::string&)>& taken);

}  // namespace qfb
