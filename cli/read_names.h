#pragma once
// What each value of a readable block is: a stable key in the style of the configuration's
// named view ("relay1.mode", "network.v12"), its name in English, its unit, and how many
// parts of the unit the device counts (10 for tenths). A value the configuration also holds
// takes that setting's key, name, unit and scale; the others come from a table here.
#include "device/registers.h"

#include <QString>
#include <vector>

namespace readnames {

struct Name {
    QString key;
    QString name;
    QString unit;
    int scale = 1; // the value printed is the register's number divided by this
};

// The names of the values of row, then of then (a block read with a second row), in the
// order a read delivers them. The model and version block has two: model and version.
std::vector<Name> names(const regmap::ReadBlock &row, const regmap::ReadBlock *then = nullptr);

} // namespace readnames
