// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_estimates_table.h"

#include <QBrush>
#include <QFont>

#include "qt_support.h"

namespace brisel::qt {

using brisel::resultsview::Cell;
using brisel::resultsview::ResultsModel;

namespace {

// The ground of a tinted cell: light, so that it prints.
const QColor tintColor(0xFF, 0xF0, 0xC0);

}  // namespace

// Only the column titles come from the results model; row headers and the other roles keep Qt's
// defaults, which number the rows from 1.
QVariant EstimatesTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QString::fromUtf8(ResultsModel::columnTitle(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant EstimatesTable::data(const QModelIndex& index, int role) const {
    // Must come before the cast below: an invalid index has row -1, which would turn into a huge
    // unsigned number.
    if (!index.isValid()) return {};
    // Qt calls this once for each role it needs, so the cell is fetched again for every one of
    // them.
    const Cell cell = m_model.cell(static_cast<std::size_t>(index.row()), index.column());
    switch (role) {
        case Qt::DisplayRole:
            return toQString(cell.text);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (cell.number ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::FontRole: {
            // An empty value leaves the view's own font in place; a plain QFont would override it
            // with the application's.
            if (!cell.bold && !cell.tinted) return {};
            QFont font;
            font.setBold(cell.bold);
            font.setItalic(cell.tinted);
            return font;
        }
        case Qt::BackgroundRole:
            return cell.tinted ? QVariant(QBrush(tintColor)) : QVariant();
        case Qt::ToolTipRole:
            return cell.hint.empty() ? QVariant() : QVariant(toQString(cell.hint));
        default:
            return {};
    }
}

}  // namespace brisel::qt
