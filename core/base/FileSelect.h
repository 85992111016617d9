#pragma once
// Rules of the program's file selection dialog: its filter items, masks and
// default extension, the path a typed name stands for, and which typed names
// are accepted (a bare name: the operator cannot leave the dialog's folder).
#include <string>
#include <vector>

// "Text File (*.txt)|Bmp File (*.bmp)": the items in order, up to the first empty one, at most 100.
std::vector<std::string> FilterItems(const std::string& filter);
// The masks between "(" and ")" of an item ("*.txt;*.bmp"); "*.*" for no item.
std::string FilterMask(const std::string& item);
// The default extension of a mask: the extension of its one pattern (".txt" for
// "*.txt"); none ("") for several patterns, "*.*" or "*".
std::string DefaultExtensionOf(const std::string& mask);
// The full path a typed name stands for: "" for an empty name; folder, "/" and the
// name with its extension replaced by (or completed with) the default extension.
std::string AddDefaultExtension(const std::string& folder, const std::string& name, const std::string& defaultExt);
// The file a typed name stands for (AddDefaultExtension), found as a system that ignores letter
// case finds it: the exact name, else the one existing file whose name differs only in case, else
// the composed path (a new file). "" and error when several differ only in case and none is exact.
std::string ResolveSelectedPath(const std::string& folder, const std::string& name, const std::string& defaultExt,
                                std::string* error = nullptr);
// A name without any folder part: no "/", "\", "..", or control characters, not empty.
bool IsSelectableFileName(const std::string& name);
// The regular files of folder matching any of the ";"-separated masks, by name, names only.
std::vector<std::string> ListMaskedFiles(const std::string& folder, const std::string& masks);
// The message for a path the operator chose that Windows-1252 cannot hold; shown is
// the path with those characters as '?'.
std::string UnusableNameText(const std::string& shown);
