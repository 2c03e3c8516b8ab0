#pragma once

// The per-car grid of the "Pit Stops" page ("sgdFuelEconomy"): the rows of the page's form as
// shown, the economy and capacity cells editable. The car cell takes the car's colours, the green
// economy column lime and the yellow one yellow, the class cell its class colour.

#include <QAbstractTableModel>

#include <functional>

class PitStopsForm;

class FuelEconomyModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    FuelEconomyModel(PitStopsForm& form, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Replaces the form's rows or titles through `change`.
    void Replace(const std::function<void()>& change);
    // The colours of the cells changed (a car's colours).
    void Repaint();

private:
    PitStopsForm& form_;
};
