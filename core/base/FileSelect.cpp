/*
 * Implements the file dialog's rules on top of the path helpers. A filter string is split into
 * items, and an item's parenthesised mask gives the listing masks and possibly a default
 * extension. A typed name is composed into a path in the folder and then resolved without regard
 * to letter case. Listings merge every mask's matches into one sorted list without duplicates.
 */
#include "FileSelect.h"

#include <algorithm>

#include "Files.h"
#include "Utils.h"

std::vector<std::string> FilterItems(const std::string& filter) {
    std::vector<std::string> items;
    for (int i = 0; i < 100; ++i) {
        const std::string item = FieldByChar(filter, i, '|');
        // Stops at the first empty field, so nothing after an empty item is returned.
        if (item.empty()) break;
        items.push_back(item);
    }
    return items;
}

std::string FilterMask(const std::string& item) {
    if (item.empty()) return "*.*";
    return TextBetween(item, "(", ")");
}

std::string DefaultExtensionOf(const std::string& mask) {
    if (mask.find(';') != std::string::npos) return {};
    const std::string ext = ExtractFileExt(Trim(mask));
    if (ext.empty() || ext == ".*" || ext == "*" || ext.find_first_of("*?") != std::string::npos) return {};
    return ext;
}

std::string AddDefaultExtension(const std::string& folder, const std::string& name, const std::string& defaultExt) {
    if (name.empty()) return {};
    std::string dir = folder;
    // A single trailing '/' is dropped, so "dir/" and "dir" both give "dir/name"; an empty folder
    // gives "/name".
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    if (defaultExt.empty() || defaultExt == ".*") return dir + "/" + name;
    // ChangeFileExt replaces an existing extension: "report.csv" with ".txt" gives "report.txt".
    return dir + "/" + ChangeFileExt(name, defaultExt);
}

std::string ResolveSelectedPath(const std::string& folder, const std::string& name, const std::string& defaultExt,
                                std::string* error) {
    const std::string path = AddDefaultExtension(folder, name, defaultExt);
    if (path.empty()) return path;
    // path always holds a '/' from AddDefaultExtension, so slash is never npos here.
    const size_t slash = path.rfind('/');
    std::string why;
    const std::string found = ResolveFileName(path.substr(0, slash + 1), path.substr(slash + 1), &why);
    if (!found.empty()) return found;
    // When several files differ only in case and none is exact, no path is returned and the reason
    // goes to error when given. When nothing matches, the composed path stands for a new file.
    if (!why.empty()) {
        if (error) *error = why;
        return {};
    }
    return path;
}

bool IsSelectableFileName(const std::string& name) {
    if (Trim(name).empty()) return false;
    if (name.find_first_of("/\\") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::vector<std::string> ListMaskedFiles(const std::string& folder, const std::string& masks) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::vector<std::string> out;
    size_t begin = 0;
    // The <= lets a trailing empty segment be visited, so "*.txt;" still lists *.txt and skips the
    // empty mask.
    while (begin <= masks.size()) {
        size_t end = masks.find(';', begin);
        if (end == std::string::npos) end = masks.size();
        const std::string mask = Trim(masks.substr(begin, end - begin));
        // A mask is a name pattern inside the folder, never a path of its own.
        if (!mask.empty() && mask.find_first_of("/\\") == std::string::npos)
            for (const std::string& f : ListFilesByMask(dir + mask, false)) out.push_back(f);
        begin = end + 1;
    }
    // Files matched by two masks appear once; the result is in plain byte order, not
    // ListFilesByMask's case-folded order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string UnusableNameText(const std::string& shown) {
    return "The name " + shown +
           " holds characters that file names in this program cannot hold (shown as ?). "
           "Choose another file or folder, or rename it.";
}
