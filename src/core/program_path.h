#pragma once
// Cuts of the running program's path: the folder beside it and the application title.

#include <string_view>

namespace quillorn {

// Up to and including the last '\', '/' or ':'; empty when the path has none.
constexpr std::string_view ProgramFolderOf(std::string_view programFile) noexcept {
    const auto cut = programFile.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view{} : programFile.substr(0, cut + 1);
}

// The file name without its folder and without its last extension.
constexpr std::string_view ApplicationTitleOf(std::string_view programFile) noexcept {
    std::string_view name = programFile.substr(ProgramFolderOf(programFile).size());
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

} // namespace quillorn
