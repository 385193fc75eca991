/*
 * Keeps one session, made at the first CurrentSession call; dates are remembered in a model's own
 * session, which is a separate object.
 */
#include "data/model.h"

namespace data {

Session& CurrentSession() {
  static Session session;
  return session;
}

void RememberDate(Model& model, int year, int month, int day) { model.session.RememberedDate = {year, month, day}; }

void RecallDate(const Model& model, int& year, int& month, int& day) {
  year = model.session.RememberedDate.year;
  month = model.session.RememberedDate.month;
  day = model.session.RememberedDate.day;
}

}  // namespace data
