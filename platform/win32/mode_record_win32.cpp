// The display-mode record on Windows: a temporary file moved over the record. Its path is kept in
// UTF-8 and handed to the system in UTF-16: the user folder may hold any letters.
#include "mode_record_win32.hpp"

#include <windows.h>

#include <shlobj.h>

#include "display/mode_guard.hpp"
#include "text_win32.hpp"

namespace glimmer::win32 {

namespace {

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

std::optional<Win32ModeRecord> Win32ModeRecord::InLocalAppData(std::string &why) {
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder) !=
        S_OK) {
        why = "no local application-data folder";
        return std::nullopt;
    }
    std::string path = WideToUtf8(folder) + "\\Glimmerfall";
    if (!CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        why = "cannot create " + path;
        return std::nullopt;
    }
    if (IsLink(GetFileAttributesW(Utf8ToWide(path).c_str()))) {
        why = path + " is a link";
        return std::nullopt;
    }
    return Win32ModeRecord(path + "\\display.record");
}

bool Win32ModeRecord::Write(std::string_view text) {
    const std::wstring fresh = Utf8ToWide(path_ + ".new"), path = Utf8ToWide(path_);
    DeleteFileW(fresh.c_str()); // a leftover of a run that died while writing; a link goes itself
    const HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    CloseHandle(file);
    // Moving replaces whatever is at the record's name, a link included, never a link's target.
    if (!ok || !MoveFileExW(fresh.c_str(), path.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> Win32ModeRecord::Read() const {
    const HANDLE file =
        CreateFileW(Utf8ToWide(path_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> text;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) && !IsLink(info.dwFileAttributes) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nFileSizeHigh == 0 &&
        info.nFileSizeLow <= kLargestModeRecord) {
        std::string read(info.nFileSizeLow, '\0');
        DWORD got = 0;
        if (read.empty() || (ReadFile(file, read.data(), info.nFileSizeLow, &got, nullptr) &&
                             got == info.nFileSizeLow))
            text = std::move(read);
    }
    CloseHandle(file);
    return text;
}

void Win32ModeRecord::Remove() { DeleteFileW(Utf8ToWide(path_).c_str()); }

} // namespace glimmer::win32
