/*
 * Wraps the file helpers for string lists and builds the serial-port list. ListSerialPorts takes
 * port names from the port map, optionally turning them into numbers sorted through LineValue;
 * RefreshPortList swaps in that list only when it differs from the current items.
 */
#include "Lists.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "Files.h"
#include "PortMap.h"
#include "Utils.h"

int ListFiles(TStringList* listOrNull, bool withPath, const std::string& mask) {
    TStringList found = ListFilesByMask(mask, withPath);
    const int count = static_cast<int>(found.size());
    if (listOrNull) *listOrNull = std::move(found);
    return count;
}

bool AppendTextToFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(FsPath(path).c_str(), "ab");
    if (!f) return false;
    // Empty text still opens, and so creates, the file; fclose is checked as well, since buffered
    // bytes can fail to reach the file only when flushed there.
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

void RemoveBlankLines(TStringList& list) {
    std::erase_if(list, [](const std::string& line) { return Trim(line).empty(); });
}

std::string LinesText(const TStringList& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool FindInList(const TStringList& list, const std::string& text, int& index) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) {
            index = static_cast<int>(i);
            return true;
        }
    return false;
}

namespace {

// Blanks are trimmed and one '+' is skipped; leftover characters, an empty line or a value outside
// long long give 0, so " +12 " is 12 and "12a" is 0.
long long LineValue(const std::string& line) {
    const std::string t = Trim(line);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (b != e && *b == '+') ++b;  // from_chars takes '-' but not '+'
    long long v = 0;
    const auto r = std::from_chars(b, e, v);
    return (r.ec == std::errc() && r.ptr == e) ? v : 0;
}

}  // namespace

void SortByNumber(TStringList& list, bool ascending) {
    // Exchange sort, as the lists are a handful of port numbers.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            const long long a = LineValue(list[i]);
            const long long b = LineValue(list[j]);
            // Values are reparsed at every comparison; equal values are never swapped.
            if (ascending ? a > b : a < b) std::swap(list[i], list[j]);
        }
}

bool SameLists(const TStringList& a, const TStringList& b) { return a == b; }

bool ListSerialPorts(TStringList& list, const std::string& filter, bool numbersFlag) {
    list.clear();
    if (!PortMapExists()) return false;
    for (const TPortEntry& e : PresentPortEntries())
        if (ContainsText(filter, e.name)) list.push_back(e.port);
    if (numbersFlag) {
        // Each port name becomes the decimal text of FirstNumberIn's result before the numeric
        // sort.
        for (std::string& line : list) line = std::to_string(FirstNumberIn(line));
        SortByNumber(list, true);
    }
    return true;
}

int RefreshPortList(TStringList& items, const std::string& filter, bool numbersFlag) {
    TStringList ports;
    if (!ListSerialPorts(ports, filter, numbersFlag)) return 0;
    // Compared as ordered lists, so a change of order alone also replaces the items.
    if (!SameLists(ports, items)) items = std::move(ports);
    return static_cast<int>(items.size());
}
