// An environment variable taken out for the life of a test fixture and put back after it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class WithoutEnvironmentVariable {
 public:
  explicit WithoutEnvironmentVariable(std::string name) : name_(std::move(name)) {
    if (const char* value = std::getenv(name_.c_str())) saved_ = value;
    ::unsetenv(name_.c_str());
  }
  // Puts back the value it had (a test may have set it meanwhile), or takes it out.
  ~WithoutEnvironmentVariable() {
    if (saved_) {
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  WithoutEnvironmentVariable(const WithoutEnvironmentVariable&) = delete;
  WithoutEnvironmentVariable& operator=(const WithoutEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testing_support
