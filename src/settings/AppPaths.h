// Where the installation lives: the running executable's directory.
#pragma once

#include <filesystem>
#include <string>

// The running executable's directory, with its trailing separator.
std::string ExecutableDirectory();
// A file name in a folder: one separator between them, whether `directory` ends in one or not;
// `name` alone when `directory` is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
// The folder part of a path, with its trailing separator; empty when the path has none.
std::string DirectoryOf(const std::string& path);
// A UTF-8 path (as the program keeps every text) as the system's path, and back.
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);
