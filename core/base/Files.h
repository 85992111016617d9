#pragma once
// File helpers standing in for the platform's file layer.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform.h"

// Paths inside the program are Windows-1252 text like every other text; the file
// system holds UTF-8 names. Every call that hands a path to the system converts it
// here, and every name read back from the system comes back through PathFromFs.
std::string FsPath(const std::string& path1252);
// A name or path the system gave (UTF-8) as 1252; false when 1252 cannot hold it
// (or it is not valid UTF-8), and then out is left as it was.
bool PathFromFs(const std::string& fsName, std::string& out1252);

// The program folder, with a trailing separator: the executable's folder, or
// PANELWRIGHT_HOME when set (tests use it so they never write beside the binary).
std::string ProgramFolder();
// The program's own path (used for the settings file name); under PANELWRIGHT_HOME
// it is that folder + "panelwright".
std::string ProgramPath();
// False when 1252 cannot hold the program folder's name: no program path could name
// its files (ProgramFolder then shows those characters as '?').
bool ProgramFolderUsable();
// Turns the system's relative names with Windows separators ("Font\Internaz.tft") into native paths.
std::string NativePath(const std::string& windowsStyle);

// Windows mask match: '*' and '?', letter case ignored.
bool MatchesMask(const std::string& name, const std::string& mask);
// Files (regular files only) in the mask's folder that match its name part,
// sorted by name; names only, or with the folder in front when withPath.
std::vector<std::string> ListFilesByMask(const std::string& pathMask, bool withPath);

// The path of the file name in folder (which ends with a separator), found the way
// the system that wrote the name would: the exact name when that file exists, else
// the one file whose name differs only in letter case (FoldCase: the accented 1252
// letters as well as ASCII). "" when there is none, and
// when several differ only in case (error, when given, then names them).
std::string ResolveFileName(const std::string& folder, const std::string& name, std::string* error = nullptr);

// ---- Names the operator gives files ----
// A file or program name put after a folder: not empty, no separator, no "..", no
// control character. Anything else could reach outside the folder.
bool IsBareName(const std::string& name);
// A name the operator can tell from the others: bare, no blank (nor no-break space)
// at either end, and no byte 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool IsClearName(const std::string& name);
// Where a new file the operator named goes in folder (which ends with a separator),
// one file a name whatever its letter case, as on the system the files come from:
// the file that has the name in some case (exists set; the exact spelling first),
// else folder + name. "" and a message in error when the name, or the name without
// its extension, is not clear (IsClearName), or when what has the name is not one
// file (a folder, or several files that differ only in case).
std::string NewFilePath(const std::string& folder, const std::string& name, bool& exists, std::string& error);
// The same for a whole path: its folder up to the last '/', and its name.
std::string NewFilePath(const std::string& path, bool& exists, std::string& error);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool CreateDir(const std::string& path);  // one level; true when it exists afterwards
bool DeleteFileAt(const std::string& path);
// Renames a file or folder (replacing a file at the new path); false when it cannot.
bool RenameFile(const std::string& from, const std::string& to);
// Modification time as local date parts; false when the file does not exist.
bool FileAgeParts(const std::string& path, TDateParts& out);
// DOS date-time of the file's modification time, -1 when it does not exist.
int32_t FileAge(const std::string& path);
int32_t DateTimeToDosDateTime(const TDateParts& p);
TDateParts DosDateTimeToParts(uint32_t dos);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Whole-file text I/O as bytes; read returns false when the file cannot be read.
bool ReadFileBytes(const std::string& path, std::string& out);
// Writes through a temporary file beside the target and a rename (any name the
// system takes will do: the temporary one is cut to fit).
bool WriteFileAtomic(const std::string& path, const std::string& bytes);
// The temporary name WriteFileAtomic uses beside a target the system names base:
// "." + base + tail, base cut at a character boundary (base is UTF-8) so that the
// whole fits in one name (NAME_MAX bytes).
std::string TempNameBeside(const std::string& base, const std::string& tail);
// Splits a file's text into lines at CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& text);
