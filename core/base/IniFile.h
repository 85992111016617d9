#pragma once
// INI files with the Windows profile rules the system's files were written under:
// section and key names compared without regard to letter case, values trimmed
// and read without one pair of matching outer quotes (" or '), sections and keys
// kept in file order, and every line the program does not change (foreign
// sections, comments, odd lines) written back as it was. A line without '=' in a
// section is a key without a value: read, it gives the default; written, it is
// replaced in place. Texts are Windows-1252 byte strings, kept byte for byte.
//
// The file is read once by the constructor (a missing or unreadable file is an
// empty INI, and an unreadable one is never written over). A UTF-16 file (byte-
// order mark FF FE or FE FF) is decoded and written back in its own form; one that
// holds characters Windows-1252 has not counts as unreadable. Changes are made in
// memory and reach the disk with UpdateFile(), or at destruction when changes
// are still pending.
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(const std::string& path);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return Path; }

    // The key's value; the default only when the key is missing or has no '=' (an empty value is "").
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal or "0x"/"$" hex with an optional sign; any other text gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // The integer rule, true when not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" / "0"

    void EraseSection(const std::string& section);
    // Empties the section where it stands: its header and the blank lines that close it
    // stay, every other line of it goes (keys, lines without '=', comments), and so does
    // any later section of the same name. A missing section is left missing.
    void ClearSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;                           // names, file order
    std::vector<std::string> ReadSection(const std::string& section) const;  // keys, file order
    std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"

    // Writes the whole file (CR LF line ends) through a temporary file and a rename,
    // so a failed write leaves the old file as it was. False when it could not be written,
    // and always for a file that exists but could not be read.
    bool UpdateFile();
    bool Modified() const { return Dirty; }

private:
    size_t FindSection(const std::string& section, size_t from = 0) const;
    size_t SectionEnd(size_t header) const;
    // bare: also a line that names the key without '=' (for writing and deleting).
    size_t FindKey(size_t header, const std::string& key, bool bare = false) const;

    std::string Path;
    std::vector<std::string> Lines;
    bool Dirty = false;
    bool Unreadable = false;
    bool Wide = false;       // the file is UTF-16
    bool BigEndian = false;  // and big-endian
};

// Whether a file's bytes are text as the reader takes it: UTF-16 behind its
// byte-order mark, or else bytes without a NUL.
bool IsIniText(const std::string& bytes);
