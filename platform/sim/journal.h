// The record of every effect the agent has on the simulated desktop: one compact JSON object a
// line, appended and flushed as it happens, and kept in memory for in-process tests. Safe to
// write from any thread.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::sim {

class Journal {
 public:
  // Appends to the file at path, or keeps the journal in memory only when path is "". Null with
  // error set when the file cannot be opened.
  static std::unique_ptr<Journal> open(const std::string& path, std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Writes {"t": tMs, "op": op, ...fields}.
  void write(double tMs, std::string_view op, const nlohmann::ordered_json& fields);
  std::vector<nlohmann::json> entries() const;
  // Closes the file; later entries are kept in memory only. Waits for a write in progress, so
  // that the process can end without a torn last line.
  void close();

 private:
  explicit Journal(std::FILE* file) : file_(file) {}

  mutable std::mutex mutex_;
  std::FILE* file_;  // owned; null when in memory only
  std::vector<nlohmann::json> entries_;
};

}  // namespace deskhand::sim
