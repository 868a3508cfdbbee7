#pragma once
// Another process that holds a file open, for the tests that read files on Windows: the tests'
// quillorn_hold_file.exe, found beside the test program.
#ifdef _WIN32

#include "windows/win32.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillorn::testing {

// The running test program's full path.
inline std::wstring OwnProgramFile() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// A file of the tests' own folder.
inline std::wstring BesideThisProgram(std::wstring_view name) {
    const std::wstring self = OwnProgramFile();
    return self.substr(0, self.find_last_of(L"\\/") + 1) + std::wstring(name);
}

// Holds a file open from another process until this object goes: without sharing, or writing to
// it while letting others read (a program still saving its sweep).
class FileHolder {
public:
    enum class Mode { Exclusive, Writing };
    explicit FileHolder(const std::wstring& file, Mode mode = Mode::Exclusive) {
        SECURITY_ATTRIBUTES inherit{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
        HANDLE childIn = nullptr, parentIn = nullptr, parentOut = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &parentOut, &inherit, 0) ||
            !CreatePipe(&parentIn, &childOut, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        Handle childInOwner(childIn), childOutOwner(childOut);
        toChild_.reset(parentOut);
        fromChild_.reset(parentIn);
        SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);

        const std::wstring program = BesideThisProgram(L"quillorn_hold_file.exe");
        std::wstring commandLine = L"\"" + program + L"\" \"" + file + L"\"";
        if (mode == Mode::Writing)
            commandLine += L" writing";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &info))
            throw std::runtime_error("cannot start quillorn_hold_file.exe");
        process_.reset(info.hProcess);
        CloseHandle(info.hThread);
        childInOwner.reset();
        childOutOwner.reset();

        char word[4] = {};
        DWORD got = 0, total = 0;
        while (total < sizeof word &&
               ReadFile(fromChild_.get(), word + total, sizeof word - total, &got, nullptr) &&
               got != 0)
            total += got;
        if (std::string_view(word, total) != "held")
            throw std::runtime_error("quillorn_hold_file.exe did not hold the file");
    }
    ~FileHolder() {
        toChild_.reset();
        WaitForSingleObject(process_.get(), 10000);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

private:
    Handle process_, toChild_, fromChild_;
};

} // namespace quillorn::testing

#endif
