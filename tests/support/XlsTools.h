#pragma once
// Debian's Python .xls tools for the tests: xlwt writes fixture sheets the way other
// programs do, xlrd reads back what the program writes. Debian installs them for its
// own python3 in /usr/bin, which another python3 on the PATH may not see.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline std::string DebianPython() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

inline std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a Python script with arguments; its standard output goes to out. True when it exits with 0.
inline bool RunPython(const std::string& scriptPath, const std::string& script, const std::vector<std::string>& args,
                      std::string& out) {
    {
        std::ofstream f(scriptPath, std::ios::binary | std::ios::trunc);
        f << script;
        if (!f.flush()) return false;
    }
    std::string command = ShellQuoted(DebianPython()) + " " + ShellQuoted(scriptPath);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return false;
    out.clear();
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
    return ::pclose(p) == 0;
}

// Writes rows of cells with xlwt: each cell "" (empty), "#<number>" (a number cell), a
// text given as Windows-1252 bytes in hex pairs (so any Latin letter passes unchanged),
// or "u" and UTF-8 bytes in hex pairs (for characters Windows-1252 has not).
inline const char* const XlwtWriteScript = R"(
import sys, xlwt
path = sys.argv[1]
book = xlwt.Workbook(encoding='cp1252')
sheet = book.add_sheet('Names')
for r, line in enumerate(sys.argv[2:]):
    for c, cell in enumerate(line.split('|')):
        if cell == '':
            continue
        if cell.startswith('#'):
            sheet.write(r, c, float(cell[1:]))
        elif cell.startswith('u'):
            sheet.write(r, c, bytes.fromhex(cell[1:]).decode('utf-8'))
        else:
            sheet.write(r, c, bytes.fromhex(cell).decode('cp1252'))
book.save(path)
)";

// Prints every non-empty cell of the first sheet as "row col T <cp1252 hex>" or "row col N <%.17g>";
// a text Windows-1252 cannot hold prints "row col U".
inline const char* const XlrdReadScript = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT:
            try:
                print(r, c, 'T', cell.value.encode('cp1252').hex())
            except UnicodeEncodeError:
                print(r, c, 'U')
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            print(r, c, 'N', '%.17g' % cell.value)
)";

inline std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
