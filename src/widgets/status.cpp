#include "widgets/status.h"

#include "data/model.h"
#include "widgets/popup.h"

namespace widgets {

bool Loaded(console::Ui& ui, data::LoadResult result) {
  if (result == data::LoadResult::kLoaded) return true;
  Beep(ui);
  return false;
}

bool Written(console::Ui& ui, const data::Model& model, data::RewriteResult result) {
  if (result == data::RewriteResult::kConflict) {
    Beep(ui);
    if (model.schedule.ScheduleFileMissing == 1) Beep(ui);
  }
  return result == data::RewriteResult::kOk;
}

bool Written(console::Ui& ui, data::FuzzyWriteResult result) {
  if (result == data::FuzzyWriteResult::kConflict) Beep(ui);
  return result == data::FuzzyWriteResult::kOk;
}

}  // namespace widgets
