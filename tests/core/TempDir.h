// Scratch folders and environment settings for one test, undone on scope exit
// so no test leaves files behind or leaks PANELWRIGHT_HOME into the next one.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

// Sets (or, with nullptr, unsets) one environment variable and puts back
// whatever was there before, including "not set at all". With the name alone
// it only saves, for a test that changes the variable itself.
class TScopedEnv {
public:
    explicit TScopedEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
    }
    TScopedEnv(const char* name, const char* value) : TScopedEnv(name) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    TScopedEnv(const char* name, const std::string& value) : TScopedEnv(name, value.c_str()) {}
    ~TScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A new folder /tmp/<prefix>-XXXXXX, removed with all it holds on destruction.
class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "pw-test") {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp " + tmpl + ": " + std::strerror(errno));
        path_ = tmpl + "/";
    }
    ~TTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // The folder, always ending in '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

    // Writes bytes to name (folders made as needed); returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string full = path_ + name;
        WriteBytes(full, bytes);
        return full;
    }

    // The same for any path, inside this folder or not.
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
        if (!f.flush()) throw std::runtime_error("cannot write " + path);
    }

private:
    std::string path_;
};

// A scratch folder that is also the program folder (PANELWRIGHT_HOME) while it lives.
class TTempHome : public TTempDir {
public:
    explicit TTempHome(const std::string& prefix = "pw-home") : TTempDir(prefix), home_("PANELWRIGHT_HOME", path()) {}

private:
    TScopedEnv home_;
};
