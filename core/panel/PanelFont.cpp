/*
 * Loads the panel font's bytes, trying the file named by the PW_FONT_FILE environment variable
 * first and falling back to the font in the program folder.
 */
#include "PanelFont.h"

#include <cstdlib>

#include "Files.h"

bool TPanelFont::LoadFromFile(const std::string& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes) || bytes.empty()) return false;
    // The old data is replaced only after a successful, non-empty read.
    data_.assign(bytes.begin(), bytes.end());
    return true;
}

std::string PanelFontFile() { return ProgramFolder() + NativePath("Font\\Internaz.tft"); }

bool LoadInstalledPanelFont(TPanelFont& font) {
    const char* env = std::getenv("PW_FONT_FILE");
    std::string path;  // the system gives it in UTF-8
    if (env && *env && PathFromFs(env, path) && font.LoadFromFile(path)) return true;
    return font.LoadFromFile(PanelFontFile());
}
