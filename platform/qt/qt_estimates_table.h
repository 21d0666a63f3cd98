// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>

#include "resultsview/results_model.h"

namespace brisel::qt {

/// The model's cells as a Qt table model.
class EstimatesTable : public QAbstractTableModel {
public:
    EstimatesTable(const brisel::resultsview::ResultsModel& model, QObject* parent)
        : QAbstractTableModel(parent), m_model(model) {}

    void reset() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_model.rowCount());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : brisel::resultsview::ResultsModel::columnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// The cell's text, alignment, font, ground and hint, as the results model says.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const brisel::resultsview::ResultsModel& m_model;
};

}  // namespace brisel::qt
