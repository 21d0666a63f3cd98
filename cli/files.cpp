// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

namespace brisel::cli {
namespace {

// The catch blocks below pass io errors through here, so callers see one exception type, with the
// output's name added.
FileError writeError(const std::string& name, const io::FileError& error) {
    return FileError("cannot write " + name + ": " + error.reason());
}

io::OutputFile createOutput(const std::filesystem::path& path) {
    try {
        return io::OutputFile::create(path, io::Waiting::allow);
    } catch (const io::FileError& error) {
        throw writeError(path.string(), error);
    }
}

}  // namespace

TableOutput::TableOutput() : m_name("standard output"), m_file(io::OutputFile::standardOutput()) {}

// The file is opened in a helper function because a try block in the constructor body would come
// too late for a member initializer.
TableOutput::TableOutput(const std::filesystem::path& path)
    : m_name(path.string()), m_file(createOutput(path)) {}

void TableOutput::write(std::string_view bytes) {
    try {
        m_file.write(bytes);
    } catch (const io::FileError& error) {
        throw writeError(m_name, error);
    }
}

void TableOutput::finish() {
    try {
        m_file.finish();
    } catch (const io::FileError& error) {
        throw writeError(m_name, error);
    }
}

void writeStandardOutput(std::string_view bytes) {
    // Both calls are needed: write alone does not complete the output, and a failure may show only
    // in finish.
    TableOutput output;
    output.write(bytes);
    output.finish();
}

}  // namespace brisel::cli
