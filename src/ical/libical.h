// The few libical helpers the iCalendar unit shares: owning components, the text of a
// component, and the properties of our own (X-YOTEIKA-...).
#pragma once

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ical {

// Properties of our own on every component we write.
inline constexpr const char* kKindProperty = "X-YOTEIKA-KIND";      // what the item was
inline constexpr const char* kPlaceProperty = "X-YOTEIKA-LINE";     // its place in its day
inline constexpr const char* kNoticeProperty = "X-YOTEIKA-NOTICE";  // a plan's notice flag
inline constexpr const char* kSourceProperty = "X-YOTEIKA-SOURCE";  // the data directory

struct ComponentFree {
  void operator()(icalcomponent* c) const {
    if (c != nullptr) icalcomponent_free(c);
  }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The component as iCalendar text: CR LF line ends, lines folded by libical.
std::string TextOf(icalcomponent* component);

// The value of the component's first X- property of that name; nullopt when it has none.
std::optional<std::string> XProperty(icalcomponent* component, std::string_view name);

// Adds an X- property with a text value.
void AddXProperty(icalcomponent* component, const char* name, const std::string& value);

// A use of libical: errors are reported instead of aborting the program, and libical's
// temporary buffers are freed at the end (texts taken from them must be copied before).
class LibicalUse {
 public:
  LibicalUse();
  ~LibicalUse();
  LibicalUse(const LibicalUse&) = delete;
  LibicalUse& operator=(const LibicalUse&) = delete;
};

}  // namespace ical
