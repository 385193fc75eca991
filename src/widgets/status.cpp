/*
 * Turns the data layer's result codes into a bell or a failure box, then into a bool that is true
 * only for full success, so a caller can stop on false without telling the user again.
 */
#include "widgets/status.h"

#include "data/model.h"
#include "widgets/message_box.h"
#include "widgets/popup.h"

namespace widgets {

bool Loaded(console::Ui& ui, data::LoadResult result) {
  if (result == data::LoadResult::kLoaded) return true;
  Beep(ui);
  return false;
}

bool HasFailureToShow(const data::Model& model) {
  return model.write_failure.reason != data::WriteFailure::Reason::kNone;
}

bool Written(console::Ui& ui, const data::Model& model, data::RewriteResult result) {
  if (result == data::RewriteResult::kConflict) {
    Beep(ui);
    if (model.schedule.ScheduleFileMissing == 1) Beep(ui);
  } else if (result != data::RewriteResult::kOk && HasFailureToShow(model)) {
    // The box also needs a reason in the model: with kNone there, the failed rewrite just returns
    // false, silently.
    ShowWriteFailure(ui, model.write_failure);
  }
  return result == data::RewriteResult::kOk;
}

bool Written(console::Ui& ui, const data::Model& model, data::FuzzyWriteResult result) {
  if (result == data::FuzzyWriteResult::kConflict) {
    Beep(ui);
  } else if (result == data::FuzzyWriteResult::kFailed && HasFailureToShow(model)) {
    ShowWriteFailure(ui, model.write_failure);
  }
  return result == data::FuzzyWriteResult::kOk;
}

}  // namespace widgets
