#pragma once
// String lists, file listing and appending, and the serial-port list that the
// connection dialog offers. Nothing here raises or shows anything.
#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

// Clears the list (when given) and fills it with the files matching the mask,
// sorted by name, with the mask's folder in front when withPath. Returns the
// number of matches, also without a list.
int ListFiles(TStringList* listOrNull, bool withPath, const std::string& mask);
// Appends the text's bytes to the file, creating it when absent; false when it
// cannot be opened, created or written.
bool AppendTextToFile(const std::string& path, const std::string& text);
// Deletes every line that is empty or only blanks.
void RemoveBlankLines(TStringList& list);
// The list as a file's text: every line followed by CR LF, as the platform's string lists save.
std::string LinesText(const TStringList& lines);
// First line equal to the text (case-sensitive).
bool FindInList(const TStringList& list, const std::string& text, int& index);
// Sorts integer lines by value; a line that is no integer counts as 0.
void SortByNumber(TStringList& list, bool ascending);
bool SameLists(const TStringList& a, const TStringList& b);
// Clears the list, then adds the port name of every port-map entry whose device exists and whose name
// contains the filter; with numbersFlag the lines become the ports' numbers,
// sorted ascending. False (list empty) when there is no port map.
bool ListSerialPorts(TStringList& list, const std::string& filter, bool numbersFlag);
// Replaces the items only when the port list differs from them, so an unchanged
// list keeps the combo box's selection. Returns the number of items, 0 (items
// untouched) when there is no port map.
int RefreshPortList(TStringList& items, const std::string& filter, bool numbersFlag);
