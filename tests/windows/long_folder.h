#pragma once
// A folder deeper than the old 260-character limit, for the tests that read long paths on
// Windows. It is made and removed in the extended-length form (\\?\C:\...), which the system
// takes at any length; std::filesystem would stop at the limit.
#ifdef _WIN32

#include "windows/win32.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillorn::testing {

class LongFolder {
public:
    // Five levels below `base`, a full path with backslashes, with spaces and non-ASCII letters.
    explicit LongFolder(const std::wstring& base) : path_(L"\\\\?\\" + base) {
        for (const wchar_t* part : {L"\\analyser sweeps Ωmega 測試 2026-12-15 dipole",
                                    L"\\40m and 20m with the new balun, feed point at the mast top",
                                    L"\\after rain, second run, reference plane at the connector",
                                    L"\\exported from the analyser without any change at all",
                                    L"\\kept beside last year's sweeps for comparison"}) {
            path_ += part;
            if (!CreateDirectoryW(path_.c_str(), nullptr))
                throw std::runtime_error("CreateDirectoryW failed: " +
                                         std::to_string(GetLastError()));
            folders_.push_back(path_);
        }
    }
    ~LongFolder() {
        for (const std::wstring& file : files_)
            DeleteFileW(file.c_str());
        for (auto f = folders_.rbegin(); f != folders_.rend(); ++f)
            RemoveDirectoryW(f->c_str());
    }
    LongFolder(const LongFolder&) = delete;
    LongFolder& operator=(const LongFolder&) = delete;

    // Writes `bytes` to the file `name` in the folder; gives its path as a user would see it,
    // without the prefix.
    std::wstring Write(const std::wstring& name, std::string_view bytes) {
        const std::wstring file = path_ + L"\\" + name;
        const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            throw std::runtime_error("CreateFileW failed: " + std::to_string(GetLastError()));
        Handle closer(h);
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            throw std::runtime_error("WriteFile failed");
        files_.push_back(file);
        return file.substr(4);
    }

private:
    std::wstring path_;
    std::vector<std::wstring> folders_, files_;
};

} // namespace quillorn::testing

#endif
