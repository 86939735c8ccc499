// Installing a verified package: the new executable is written to a temporary file beside the
// running one, flushed, made executable and renamed over it, so that the path always holds
// either the old or the new program.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quorla::ext::updater {

// True when `bytes` start like an ELF executable: the package form on Linux is the bare
// executable.
bool looks_like_executable(std::span<const std::uint8_t> bytes);

std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> bytes);

}  // namespace quorla::ext::updater
