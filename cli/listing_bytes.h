// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brisel::cli {

/// The bytes of one listing, held for as long as it is converted. A listing file is mapped into
/// memory where the system offers that, which spares copying a large listing; otherwise, and for
/// standard input, pipes and devices, it is read whole.
class ListingBytes {
public:
    /// The listing file at `path`. Throws FileError for a missing file, a folder or a file that
    /// cannot be read.
    static ListingBytes ofFile(const std::filesystem::path& path);
    /// Everything on standard input. Throws FileError when reading fails.
    static ListingBytes ofStandardInput();

    ListingBytes(ListingBytes&& other) noexcept;
    ListingBytes& operator=(ListingBytes&&) = delete;
    ~ListingBytes();

    std::string_view bytes() const { return m_bytes; }

private:
    ListingBytes() = default;

    std::string m_read;
    void* m_mapping = nullptr;
    std::string_view m_bytes;
};

}  // namespace brisel::cli
