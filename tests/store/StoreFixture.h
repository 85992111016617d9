// A project folder for one test, a store on it, and ways to look at the folder
// as a whole (names and bytes) so a test can say exactly which files it holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "Files.h"
#include "TempDir.h"
#include "Unitfilesys.h"

// Lines as the store saves them: each followed by CR LF.
inline std::string Crlf(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\r\n";
    return out;
}

using TFolderSnapshot = std::map<std::string, std::string>;  // file name -> bytes

class StoreTest : public ::testing::Test {
protected:
    void Put(const std::string& name, const std::string& bytes = "") { TTempDir::WriteBytes(dir + name, bytes); }
    bool Has(const std::string& name) const { return FileExists(dir + name); }
    // The file's bytes, or "<missing>".
    std::string Get(const std::string& name) const {
        std::string bytes;
        return ReadFileBytes(dir + name, bytes) ? bytes : "<missing>";
    }
    // Every entry of the folder: regular files with their bytes, folders as "<folder>",
    // anything else (a FIFO, which no one may read) as "<other>".
    TFolderSnapshot Snapshot() const {
        TFolderSnapshot snap;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            snap[name] = e.is_directory() ? "<folder>" : e.is_regular_file() ? Get(name) : "<other>";
        }
        return snap;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Snapshot()) names.push_back(name);
        return names;
    }

    // The project folder sits one level down, so "../" names stay inside the scratch folder.
    TTempDir root{"pw-store"};
    const std::string dir = MakeFolder(root.path() + "proj/");
    TFileSys fs;

private:
    static std::string MakeFolder(const std::string& path) {
        if (!CreateDir(path)) throw std::runtime_error("cannot make " + path);
        return path;
    }
};

// A rename that fails on chosen calls (counted from 0) or for chosen targets,
// and otherwise does the real thing.
struct TFailingRename {
    int failCall = -1;
    std::string failTarget;  // file name (no folder) whose rename onto it fails
    int calls = 0;
    TStoreFileOps Install(TStoreFileOps ops) {
        auto real = ops.Rename;
        ops.Rename = [this, real](const std::string& from, const std::string& to) {
            const int call = calls++;
            if (call == failCall) return false;
            if (!failTarget.empty() && ExtractFileName(to) == failTarget) return false;
            return real(from, to);
        };
        return ops;
    }
};
