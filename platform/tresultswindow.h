// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "resultsview/scanned_listing.h"
#include "tcontrol.h"

class TForm;

/// The results window of a form: the table's estimates as typed values, their chart and the
/// exports. It takes its owner's icon and closes when its owner closes; its commands show their
/// errors as click handlers do. The texts are bytes in Windows-1252; none is kept.
class TResultsWindow : public TComponent {
public:
    TResultsWindow(TForm* owner, std::string_view name);
    ~TResultsWindow() override;

    /// Why this backend has no results window (UTF-8, fit for a hint); empty where it has one.
    /// Without one, `open` and `update` do nothing.
    static std::string unavailableReason();

    /// Opens the window, or brings it to the front, showing the estimates of `tableText`, with
    /// M(t+1) taken from `listingText`. `listingPath` (UTF-8) is the listing's file, empty for a
    /// pasted one: it names the listing in the exports and starts the offered file names.
    void open(std::string_view tableText, std::string_view listingText,
              std::string_view listingPath);
    /// Takes what Create Table's scan told of the rows it wrote, also while the window is
    /// closed, so that showing a table of that listing does not scan it again.
    void takeScan(brisel::resultsview::ScannedListing scan);
    /// Whether the window is open.
    bool isOpen() const;
    /// Shows new texts in the open window, as `open` does, without bringing it forward.
    void update(std::string_view tableText, std::string_view listingText,
                std::string_view listingPath);

    struct Impl;

private:
    TForm* m_owner;
    std::unique_ptr<Impl> m_impl;
};
