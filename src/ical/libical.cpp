/*
 * Wraps libical's C calls so that callers get std::string copies they own.
 */
#include "ical/libical.h"

#include <cstdlib>

namespace ical {

std::string TextOf(icalcomponent* component) {
  // The _r form hands over a heap buffer instead of one in libical's ring, so it is freed here
  // once copied.
  char* text = icalcomponent_as_ical_string_r(component);
  if (text == nullptr) return {};
  std::string out(text);
  std::free(text);
  return out;
}

std::optional<std::string> XProperty(icalcomponent* component, std::string_view name) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* x_name = icalproperty_get_x_name(p);
    if (x_name == nullptr || name != x_name) continue;
    const char* value = icalproperty_get_x(p);
    // A property without a value gives an empty string, which callers can tell from nullopt, no
    // such property.
    return std::string(value != nullptr ? value : "");
  }
  return std::nullopt;
}

void AddXProperty(icalcomponent* component, const char* name, const std::string& value) {
  icalproperty* p = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(p, name);
  // The component takes ownership of the property and frees it with itself.
  icalcomponent_add_property(component, p);
}

LibicalUse::LibicalUse() { icalerror_set_errors_are_fatal(0); }

LibicalUse::~LibicalUse() { icalmemory_free_ring(); }

}  // namespace ical
