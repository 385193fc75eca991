// The fuzzy plan functions: the fuzzy menu, the fuzzy line operations and the plans list.
#pragma once

#include "console/screen.h"
#include "console/ui.h"
#include "data/model.h"
#include "editing/edit_outcome.h"

namespace editing {

// Line operation kinds of the fuzzy functions (the day's line operations are 0-2).
inline constexpr int kLineOpFuzzyDelete = 4;
inline constexpr int kLineOpFuzzyRegister = 5;
inline constexpr int kLineOpFuzzyStarRegister = 6;

// The fuzzy function menu for the cursor day; 55 when the schedule file changed.
EditOutcome ShowFuzzyMenu(console::Ui& ui, data::Model& model, const EditedDay& edited);
// Kinds 4-6 of the line operations.
EditOutcome RunFuzzyLineOperation(console::Ui& ui, data::Model& model, int kind,
                                  const EditedDay& edited);
// The list of fuzzy plans with their sentence endings.
void ShowFuzzyPlans(console::Ui& ui, data::Model& model);

}  // namespace editing
