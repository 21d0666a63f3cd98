// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "io/scratch_file.h"

namespace brisel::web {

/// The .zip of several tables, each as NAME.brs (NAME-2.brs, ... for a name met before), their
/// bytes added a block at a time. It is written into a scratch file of the temporary folder and
/// handed on from there a block at a time. Throws std::runtime_error with the user's message.
class TablesZip {
public:
    /// A zip whose entries are dated as given, as zip keeps dates (month from 0).
    TablesZip(int year, int month, int day, int hour, int minute, int second);
    ~TablesZip();
    TablesZip(const TablesZip&) = delete;
    TablesZip& operator=(const TablesZip&) = delete;

    /// Starts the entry of the table named after `stem`.
    void entry(const std::string& stem);
    void add(std::string_view bytes);
    /// Ends the zip and hands its bytes on as the output.
    void finish();

private:
    void closeEntry();

    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace brisel::web
